"""Every row of the six core files and of the extended suite, answered through the binding.

The corpus is read from the folder named by the environment variable PELLAR_VECTORS (an unpacked
release of the vectors, holding core/ and extended/) when it is set; otherwise pellar (the binary
named by PELLAR) writes it into a temporary folder once for the module. Extended rows are answered by the pellar-diff wrapper's
run(), which calls the binding's public API only; a refusal must match in text and sentinel.
"""

from __future__ import annotations

import json
import os
import subprocess
import tempfile
import unittest
from typing import Any

import qor
import wrapper

Row = dict[str, Any]
_vectors: str | None = None  # the folder holding core/ and extended/
_corpus: tempfile.TemporaryDirectory[str] | None = None  # the folder pellar wrote, if it did

CORE = ("vote_message.json", "vote_signature.json", "stake_floor.json", "committee.json",
        "cert_wire.json", "cert_verify.json")

POSITION = ("chain_id", "height", "round", "block_id", "parent_id", "canonical_id",
            "parent_canonical_id", "execution_state_root", "payload_root", "validator_set_root")
CERT = ("version", "qc_type", "tier", *POSITION, "threshold", "vote_count", "votes")

# What each operation answers: the keys of its result (docs/diff.md).
OUTPUTS: dict[str, tuple[str, ...]] = {
    "two_thirds_stake_floor": ("two_thirds_floor",),
    "half_stake_floor": ("half_floor",),
    "equal_stake_supermajority_threshold": ("equal_stake_supermajority",),
    "vesk_quorum": ("vesk_quorum",),
    "vesk_signer_floor": ("vesk_signer_floor",),
    "alpha_for_k": ("alpha_for_k",),
    "vote_message": ("message",),
    "secret_key_from_seed": ("sk",),
    "secret_key_from_bytes": ("sk",),
    "public_key": ("pk",),
    "sign": ("sig",),
    "verify": ("valid",),
    "public_key_from_bytes": ("pk",),
    "signature_from_bytes": ("sig",),
    "batch_verify": ("first_invalid",),
    "node_id_string": ("text", "json"),
    "node_id_from_string": ("node_id",),
    "node_id_unmarshal_json": ("node_id",),
    "short_id_from_string": ("short_id",),
    "short_id_from_prefixed_string": ("short_id",),
    "to_short_id": ("short_id",),
    "cb58_encode": ("text",),
    "cb58_decode": ("bytes",),
    "hex_decode": ("bytes",),
    "marshal_binary": ("wire",),
    "unmarshal_binary": CERT,
    "key_table": ("ok",),
    "key_table_from_secret_keys": ("ok",),
    "cert_verify": ("ok",),
    "cert_verify_for_policy": ("ok",),
    "profile_validate": ("ok",),
    "profile_hash": ("digest",),
    "bridge_profile_validate": ("ok",),
}

# cert_verify.json's verdict words and the refusals they name.
VERDICTS: dict[str, type[qor.Error] | None] = {
    "ok": None,
    "version": qor.ErrQCVersion,
    "role": qor.ErrQCType,
    "tier": qor.ErrQCUnknownTier,
    "threshold_zero": qor.ErrQCThresholdZero,
    "no_votes": qor.ErrQCNoVotes,
    "order": qor.ErrQCNotStrictlyIncreasing,
    "not_accept": qor.ErrQCVoteNotAccept,
    "signature": qor.ErrQCSigInvalid,
    "below_threshold": qor.ErrQCBelowThreshold,
}


def setUpModule() -> None:
    global _vectors, _corpus
    _vectors = os.environ.get("PELLAR_VECTORS")
    if _vectors:
        return
    pellar = os.environ.get("PELLAR")
    if not pellar:
        raise RuntimeError("set PELLAR_VECTORS to an unpacked release of the vectors, or PELLAR to "
                           "the pellar program (build/default/pellar): these tests read the corpus")
    _corpus = tempfile.TemporaryDirectory(prefix="qor-python-corpus-")
    _vectors = _corpus.name
    for suite in ("core", "extended"):
        os.mkdir(os.path.join(_vectors, suite))
        subprocess.run([pellar, "-suite", suite, "-out", os.path.join(_vectors, suite)],
                       check=True, stdout=subprocess.DEVNULL)


def tearDownModule() -> None:
    if _corpus is not None:
        _corpus.cleanup()


def rows(name: str) -> list[Row]:
    assert _vectors is not None
    suite = "core" if name in CORE else "extended"
    with open(os.path.join(_vectors, suite, name), encoding="utf-8") as f:
        result: list[Row] = json.load(f)
    return result


def position(row: Row) -> qor.VotePosition:
    return qor.VotePosition(**{k: bytes.fromhex(row[k]) if isinstance(row[k], str) else row[k]
                               for k in POSITION})


class CoreFiles(unittest.TestCase):
    def test_vote_message(self) -> None:
        for row in rows("vote_message.json"):
            with self.subTest(row["name"]):
                self.assertEqual((row["version"], row["qc_type"]),
                                 (qor.QUORUM_CERT_VERSION, qor.QC_FINALITY))
                message = position(row).canonical_vote_message(row["accept"])
                self.assertEqual(message.hex(), row["message"])

    def test_vote_signature(self) -> None:
        for row in rows("vote_signature.json"):
            with self.subTest(row["name"]):
                sk, message = bytes.fromhex(row["sk"]), bytes.fromhex(row["message"])
                pk = qor.public_from_secret_key(sk)
                sig = qor.sign(sk, message)
                self.assertEqual((pk.hex(), sig.hex()), (row["pk"], row["sig"]))
                self.assertTrue(qor.verify(pk, sig, message))
                for bit in (0, 7, 8 * 113 + 3, 8 * len(message) - 1):
                    flipped = bytearray(message)
                    flipped[bit // 8] ^= 0x80 >> (bit % 8)
                    self.assertFalse(qor.verify(pk, sig, bytes(flipped)), bit)

    def test_stake_floor(self) -> None:
        for i, row in enumerate(rows("stake_floor.json")):
            with self.subTest(i, total=row["total"]):
                self.assertEqual(qor.two_thirds_stake_floor(row["total"]),
                                 row["two_thirds_floor"])
                self.assertEqual(qor.half_stake_floor(row["total"]), row["half_floor"])

    def test_committee(self) -> None:
        for row in rows("committee.json"):
            n = row["n"]
            with self.subTest(n=n):
                self.assertEqual(
                    (qor.vesk_quorum(n), qor.vesk_signer_floor(n),
                     qor.equal_stake_supermajority_threshold(n), qor.alpha_for_k(n)),
                    (row["vesk_quorum"], row["vesk_signer_floor"],
                     row["equal_stake_supermajority"], row["alpha_for_k"]))

    def test_cert_wire(self) -> None:
        for row in rows("cert_wire.json"):
            with self.subTest(row["name"]):
                wire = bytes.fromhex(row["wire"])
                self.assertEqual(len(wire), row["length"])
                decoded = qor.QuorumCert.unmarshal_binary(wire)
                self.assertEqual(len(decoded.votes), row["vote_count"])
                # The header from the row's keys and the votes from the encoding.
                built = qor.QuorumCert(version=row["version"], qc_type=row["qc_type"],
                                       tier=row["tier"], position=position(row),
                                       threshold=row["threshold"], votes=decoded.votes)
                self.assertEqual(decoded, built)
                self.assertEqual(built.marshal_binary().hex(), row["wire"])

    def test_cert_verify(self) -> None:
        for row in rows("cert_verify.json"):
            with self.subTest(row["name"]):
                nodes = wrapper._items(row, "nodes", 20)
                self.assertEqual(len(nodes), row["set_size"])
                cert = qor.QuorumCert.unmarshal_binary(bytes.fromhex(row["wire"]))
                self.assertEqual(len(cert.votes), row["vote_count"])
                want = VERDICTS[row["expect"]]
                with wrapper.committee(row) as table:
                    if want is None:
                        cert.verify(table, epoch_height=0)
                    else:
                        with self.assertRaises(want) as caught:
                            cert.verify(table, epoch_height=0)
                        self.assertEqual(caught.exception.sentinel, want.__name__)


class ExtendedSuite(unittest.TestCase):
    def test_every_row(self) -> None:
        manifest = rows("manifest.json")
        self.assertEqual(len(manifest), 12)
        ops_seen = set()
        for entry in manifest:
            file_rows = rows(entry["file"])
            self.assertEqual(len(file_rows), entry["rows"], entry["file"])
            for row in file_rows:
                with self.subTest(row["name"]):
                    self.check_row(row)
                ops_seen.add(row["op"])
        self.assertEqual(ops_seen, set(OUTPUTS))
        self.assertEqual(set(wrapper.OPERATIONS), set(OUTPUTS))

    def check_row(self, row: Row) -> None:
        op = row["op"]
        outputs = OUTPUTS[op]
        refused = "error" in row
        expected_keys = ("error", "sentinel") if refused else outputs
        inputs = {k: v for k, v in row.items()
                  if k not in ("name", "op", "error", "sentinel") and k not in outputs}
        expected = {k: row[k] for k in expected_keys}
        got = wrapper.run(op, inputs)
        self.assertEqual(got, expected)
        if op == "unmarshal_binary" and not refused:
            # Whatever decodes encodes back to the same bytes.
            cert = qor.QuorumCert.unmarshal_binary(bytes.fromhex(row["wire"]))
            self.assertEqual(cert.marshal_binary().hex(), row["wire"])


if __name__ == "__main__":
    unittest.main()
