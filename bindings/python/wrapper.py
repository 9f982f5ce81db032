#!/usr/bin/env python3
"""A pellar-diff wrapper over the qor package: every operation, answered through its public API.

    pellar-diff -wrapper 'python3 wrapper.py'        (from bindings/python)

The protocol is docs/diff.md: one JSON request a line on standard input, one reply a line on
standard output, in order, each with its request's id. run() answers one operation on inputs keyed
as the protocol and the extended suite key them; the binding's tests read the suite through it.
"""

from __future__ import annotations

import json
import sys
from typing import Any, Callable

import qor

Inputs = dict[str, Any]
Outputs = dict[str, Any]

# Outputs of the 64-bit kinds, which the protocol writes as decimal strings. The wrapper runs
# without the vectors; the corpus tests hold this set and OPERATIONS to the extended suite's
# operations.json.
WIDE_OUTPUTS = frozenset({"two_thirds_floor", "half_floor", "equal_stake_supermajority",
                          "vesk_quorum", "vesk_signer_floor", "alpha_for_k", "height"})

POSITION_IDS = ("chain_id", "block_id", "parent_id", "canonical_id", "parent_canonical_id",
                "execution_state_root", "payload_root", "validator_set_root")


def _b(i: Inputs, key: str) -> bytes:
    return bytes.fromhex(i[key])


def _items(i: Inputs, key: str, width: int) -> list[bytes]:
    b = _b(i, key)
    return [b[k:k + width] for k in range(0, len(b), width)]


def _first_invalid(i: Inputs) -> int:
    """The batch check's answer as the corpus writes it: the number of entries when all verify."""
    pks, sigs = _items(i, "pks", 48), _items(i, "sigs", 96)
    first = qor.first_invalid_signature(_b(i, "message"), pks, sigs)
    return len(pks) if first is None else first


def position(i: Inputs) -> qor.VotePosition:
    return qor.VotePosition(height=int(i["height"]), round=i["round"],
                            **{k: _b(i, k) for k in POSITION_IDS})


def position_outputs(p: qor.VotePosition) -> Outputs:
    out: Outputs = {k: getattr(p, k).hex() for k in POSITION_IDS}
    out.update(height=p.height, round=p.round)
    return out


def vote_records(votes: tuple[qor.SignedVote, ...]) -> bytes:
    """The votes as the encoding writes them: node ID, accept byte, 4-byte length, signature."""
    return b"".join(v.node_id + bytes([v.accept]) + len(v.signature).to_bytes(4, "big") +
                    v.signature for v in votes)


def votes_of(records: bytes) -> tuple[qor.SignedVote, ...]:
    votes, k = [], 0
    while k < len(records):
        length = int.from_bytes(records[k + 21:k + 25], "big")
        if k + 25 + length > len(records) or records[k + 20] > 1:
            raise ValueError("votes is not a sequence of whole vote records")
        votes.append(qor.SignedVote(records[k:k + 20], records[k + 20] == 1,
                                    records[k + 25:k + 25 + length]))
        k += 25 + length
    return tuple(votes)


def cert(i: Inputs) -> qor.QuorumCert:
    votes = votes_of(_b(i, "votes"))
    if len(votes) != i["vote_count"]:
        raise ValueError("vote_count is not the number of records in votes")
    return qor.QuorumCert(version=i["version"], qc_type=i["qc_type"], tier=i["tier"],
                          position=position(i), threshold=i["threshold"], votes=votes)


def cert_outputs(c: qor.QuorumCert) -> Outputs:
    out = position_outputs(c.position)
    out.update(version=c.version, qc_type=c.qc_type, tier=c.tier, threshold=c.threshold,
               vote_count=len(c.votes), votes=vote_records(c.votes).hex())
    return out


def committee(i: Inputs) -> qor.KeyTable:
    return qor.KeyTable.from_compressed(
        zip(_items(i, "nodes", 20), _items(i, "pubkeys", 48), strict=True))


def judge(i: Inputs, check: Callable[[qor.QuorumCert, qor.KeyTable], None]) -> None:
    """Decodes the certificate, builds the committee's key table, and runs `check` on both."""
    c = qor.QuorumCert.unmarshal_binary(_b(i, "wire"))
    with committee(i) as table:
        check(c, table)


def ok(action: Callable[[], None]) -> Outputs:
    """The output of an operation that answers by not refusing."""
    action()
    return {"ok": True}


def profile(i: Inputs) -> qor.ChainSecurityProfile:
    fields = dict(i)
    for key in ("allowed_proof_backends", "allowed_proof_formats"):
        fields[key] = tuple(_b(i, key))
    return qor.ChainSecurityProfile(**fields)


OPERATIONS: dict[str, Callable[[Inputs], Outputs]] = {
    "two_thirds_stake_floor":
        lambda i: {"two_thirds_floor": qor.two_thirds_stake_floor(int(i["total"]))},
    "half_stake_floor": lambda i: {"half_floor": qor.half_stake_floor(int(i["total"]))},
    "equal_stake_supermajority_threshold": lambda i: {
        "equal_stake_supermajority": qor.equal_stake_supermajority_threshold(int(i["n"]))},
    "vesk_quorum": lambda i: {"vesk_quorum": qor.vesk_quorum(int(i["n"]))},
    "vesk_signer_floor": lambda i: {"vesk_signer_floor": qor.vesk_signer_floor(int(i["n"]))},
    "alpha_for_k": lambda i: {"alpha_for_k": qor.alpha_for_k(int(i["n"]))},
    "vote_message":
        lambda i: {"message": position(i).canonical_vote_message(i["accept"]).hex()},
    "secret_key_from_seed": lambda i: {"sk": qor.secret_key_from_seed(_b(i, "seed")).hex()},
    "secret_key_from_bytes": lambda i: {"sk": qor.secret_key_from_bytes(_b(i, "bytes")).hex()},
    "public_key": lambda i: {"pk": qor.public_from_secret_key(_b(i, "sk")).hex()},
    "sign": lambda i: {"sig": qor.sign(_b(i, "sk"), _b(i, "message")).hex()},
    "verify": lambda i: {"valid": qor.verify(_b(i, "pk"), _b(i, "sig"), _b(i, "message"))},
    "public_key_from_bytes":
        lambda i: {"pk": qor.public_key_from_compressed_bytes(_b(i, "bytes")).hex()},
    "signature_from_bytes": lambda i: {"sig": qor.signature_from_bytes(_b(i, "bytes")).hex()},
    "batch_verify": lambda i: {"first_invalid": _first_invalid(i)},
    "node_id_string": lambda i: {"text": qor.node_id_string(_b(i, "node_id")),
                                 "json": qor.node_id_json(_b(i, "node_id"))},
    "node_id_from_string": lambda i: {"node_id": qor.node_id_from_string(i["text"]).hex()},
    "node_id_unmarshal_json": lambda i: {
        "node_id": qor.node_id_unmarshal_json(i["json"], _b(i, "target")).hex()},
    "short_id_from_string": lambda i: {"short_id": qor.short_id_from_string(i["text"]).hex()},
    "short_id_from_prefixed_string": lambda i: {
        "short_id": qor.short_id_from_prefixed_string(i["text"], i["prefix"]).hex()},
    "to_short_id": lambda i: {"short_id": qor.to_short_id(_b(i, "bytes")).hex()},
    "cb58_encode": lambda i: {"text": qor.cb58_encode(_b(i, "bytes"))},
    "cb58_decode": lambda i: {"bytes": qor.cb58_decode(i["text"]).hex()},
    "hex_decode": lambda i: {"bytes": qor.hex_decode(i["text"]).hex()},
    "marshal_binary": lambda i: {"wire": cert(i).marshal_binary().hex()},
    "unmarshal_binary": lambda i: cert_outputs(qor.QuorumCert.unmarshal_binary(_b(i, "wire"))),
    "key_table": lambda i: ok(lambda: committee(i).close()),
    "key_table_from_secret_keys": lambda i: ok(lambda: qor.KeyTable.from_secret_keys(
        zip(_items(i, "nodes", 20), _items(i, "sks", 32), strict=True)).close()),
    "cert_verify": lambda i: ok(lambda: judge(i, lambda c, t: c.verify(t, epoch_height=0))),
    "cert_verify_for_policy": lambda i: ok(lambda: judge(i, lambda c, t: c.verify_for_policy(
        t, epoch_height=0, required_threshold=i["required_threshold"],
        accepted_tier=i["accepted_tier"]))),
    "profile_validate": lambda i: ok(profile(i).validate),
    "profile_hash": lambda i: {"digest": profile(i).compute_hash().hex()},
    "bridge_profile_validate": lambda i: ok(qor.BridgeProfile(**i).validate),
}


def run(op: str, inputs: Inputs) -> Outputs:
    """The operation's outputs, or its refusal as {"error": TEXT, "sentinel": NAME}."""
    try:
        return OPERATIONS[op](inputs)
    except qor.Error as e:
        return {"error": e.text, "sentinel": e.sentinel}


def reply(request: dict[str, Any]) -> dict[str, Any]:
    if request["op"] == "operations":
        return {"id": request["id"], "ops": sorted(OPERATIONS)}
    answer = run(request["op"], request["in"])
    if "error" in answer:
        return {"id": request["id"], **answer}
    out = {k: str(v) if k in WIDE_OUTPUTS else v for k, v in answer.items()}
    return {"id": request["id"], "out": out}


def main() -> None:
    for line in sys.stdin:
        sys.stdout.write(json.dumps(reply(json.loads(line)), separators=(",", ":")) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
