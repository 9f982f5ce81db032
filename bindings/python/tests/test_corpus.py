"""Every row of the six core files and of the extended suite, answered through the binding.

The corpus is read from the folder named by the environment variable PELLAR_VECTORS (an unpacked
release of the vectors, holding core/ and extended/) when it is set; otherwise pellar (the binary
named by PELLAR) writes it into a temporary folder once for the module. Extended rows are
answered by the pellar-diff wrapper's run(), which calls the binding's public API only; a refusal
must match in text and sentinel.

The extended suite's operations.json describes every operation: its file, its input and output
keys with their kinds, the sentinels its refusals name, and cert_verify.json's verdicts. The
wrapper's operations and 64-bit outputs, the rows' keys and the exception classes are held to it.
"""

from __future__ import annotations

import dataclasses
import json
import os
import subprocess
import tempfile
import unittest
from typing import Any

import qor
import wrapper
from qor import _capi

Row = dict[str, Any]
_vectors: str | None = None  # the folder holding core/ and extended/
_corpus: tempfile.TemporaryDirectory[str] | None = None  # the folder pellar wrote, if it did

CORE = ("vote_message.json", "vote_signature.json", "stake_floor.json", "committee.json",
        "cert_wire.json", "cert_verify.json")

POSITION = ("chain_id", "height", "round", "block_id", "parent_id", "canonical_id",
            "parent_canonical_id", "execution_state_root", "payload_root", "validator_set_root")


@dataclasses.dataclass(frozen=True)
class Operation:
    """One operation as operations.json describes it; keys map to their kinds ("hex32", "u64")."""

    name: str
    family: str
    file: str
    inputs: dict[str, str]
    outputs: dict[str, str]
    sentinels: tuple[str, ...]
    verdicts: dict[str, str]  # cert_verify.json's words and their sentinels, "" for acceptance


def _pairs(text: str) -> dict[str, str]:
    return dict(pair.split(":", 1) for pair in text.split())


def described() -> list[Operation]:
    """The operations of the extended suite, in the registry's order."""
    ops = []
    for row in rows("operations.json"):
        if sorted(row) != ["family", "file", "inputs", "name", "outputs", "sentinels", "verdicts"]:
            raise AssertionError("operations.json: a row with the keys %s" % list(row))
        ops.append(Operation(row["name"], row["family"], row["file"], _pairs(row["inputs"]),
                             _pairs(row["outputs"]), tuple(row["sentinels"].split()),
                             _pairs(row["verdicts"])))
    return ops


def _sentinel_class(name: str) -> type[qor.Error] | None:
    """The exception class of the sentinel the engine names `name`."""
    cls = getattr(qor, name[:1].upper() + name[1:], None)
    if isinstance(cls, type) and issubclass(cls, qor.Error) and \
            _capi.status_name(cls.status) == name:
        return cls
    return None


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
        verdicts = next(op.verdicts for op in described() if op.name == "cert_verify")
        for row in rows("cert_verify.json"):
            with self.subTest(row["name"]):
                nodes = wrapper._items(row, "nodes", 20)
                self.assertEqual(len(nodes), row["set_size"])
                cert = qor.QuorumCert.unmarshal_binary(bytes.fromhex(row["wire"]))
                self.assertEqual(len(cert.votes), row["vote_count"])
                sentinel = verdicts[row["expect"]]
                with wrapper.committee(row) as table:
                    if sentinel == "":
                        cert.verify(table, epoch_height=0)
                    else:
                        with self.assertRaises(qor.Error) as caught:
                            cert.verify(table, epoch_height=0)
                        self.assertEqual(caught.exception.sentinel, sentinel)
                        self.assertIs(type(caught.exception), _sentinel_class(sentinel))


class ExtendedSuite(unittest.TestCase):
    def test_every_row(self) -> None:
        ops = {op.name: op for op in described()}
        manifest = [entry for entry in rows("manifest.json") if entry["file"] != "operations.json"]
        self.assertEqual({entry["file"] for entry in manifest}, {op.file for op in ops.values()})
        ops_seen = set()
        for entry in manifest:
            file_rows = rows(entry["file"])
            self.assertEqual(len(file_rows), entry["rows"], entry["file"])
            for row in file_rows:
                with self.subTest(row["name"]):
                    op = ops.get(row["op"])
                    if op is None or op.file != entry["file"]:
                        self.fail("%s is not described with %s" % (row["op"], entry["file"]))
                    self.check_row(op, row)
                ops_seen.add(row["op"])
        self.assertEqual(ops_seen, set(ops))

    def check_row(self, op: Operation, row: Row) -> None:
        refused = "error" in row
        expected_keys = ("error", "sentinel") if refused else tuple(op.outputs)
        self.assertEqual(set(row), {"name", "op", *op.inputs, *expected_keys})
        got = wrapper.run(op.name, {k: row[k] for k in op.inputs})
        self.assertEqual(got, {k: row[k] for k in expected_keys})
        if op.name == "unmarshal_binary" and not refused:
            # Whatever decodes encodes back to the same bytes.
            cert = qor.QuorumCert.unmarshal_binary(bytes.fromhex(row["wire"]))
            self.assertEqual(cert.marshal_binary().hex(), row["wire"])


class Description(unittest.TestCase):
    """The wrapper and the exceptions agree with the description of the operations."""

    def test_the_wrapper_answers_the_described_operations(self) -> None:
        ops = described()
        self.assertEqual(set(wrapper.OPERATIONS), {op.name for op in ops})
        wide = {k for op in ops for k, kind in op.outputs.items() if kind in ("u64", "i64")}
        self.assertEqual(wrapper.WIDE_OUTPUTS, wide)

    def test_every_described_sentinel_has_its_exception_class(self) -> None:
        for op in described():
            for name in (*op.sentinels, *op.verdicts.values()):
                if name:
                    with self.subTest(op.name, sentinel=name):
                        self.assertIsNotNone(_sentinel_class(name))


if __name__ == "__main__":
    unittest.main()
