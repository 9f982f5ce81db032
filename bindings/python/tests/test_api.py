"""The binding's own contract: errors, bad input, handles and threads, certificates built and
judged through it, profiles, the C layouts it declares and how it finds the library."""

from __future__ import annotations

import ctypes
import dataclasses
import gc
import importlib.metadata
import os
import pickle
import re
import subprocess
import sys
import threading
import unittest
from typing import Any, Callable
from unittest import mock

import qor
import wrapper
from qor import _capi
from qor._handle import Handle

from .committee import POSITION, Committee

COMMITTEE = Committee.of(8)


class Errors(unittest.TestCase):
    def test_every_sentinel_of_the_library_has_its_class(self) -> None:
        named = {}
        for status in range(1000):
            name = _capi.status_name(status)
            if name:
                named[status] = name
        self.assertEqual(set(named), set(qor.SENTINELS))
        for status, name in named.items():
            cls = qor.SENTINELS[status]
            self.assertEqual(cls.__name__, name[0].upper() + name[1:])
            self.assertTrue(issubclass(cls, qor.Error))
            self.assertIs(getattr(qor, cls.__name__), cls)
        for status in (0, 1, 2, 3, 4, 5):
            self.assertEqual(_capi.status_name(status), "")

    def test_a_refusal_carries_its_exact_text_status_and_sentinel(self) -> None:
        cases: list[tuple[Callable[[], Any], type[qor.Error], str, str]] = [
            (lambda: qor.to_short_id(bytes(19)), qor.ErrInvalidHashLen,
             "invalid hash length: expected 20 bytes but got 19", "ErrInvalidHashLen"),
            (lambda: qor.secret_key_from_seed(bytes(31)), qor.PlainError,
             "seed must be at least 32 bytes", ""),
            (lambda: qor.cb58_decode(""), qor.ErrBase58Decoding,
             "base58 decoding error: zero length string", "ErrBase58Decoding"),
            (lambda: qor.node_id_from_string("NodeID"), qor.ErrMissingPrefix,
             "ID: NodeID is missing the prefix: NodeID-", "ErrMissingPrefix"),
        ]
        for call, cls, text, sentinel in cases:
            with self.subTest(text):
                with self.assertRaises(cls) as caught:
                    call()
                e = caught.exception
                self.assertEqual((str(e), e.text, e.sentinel), (text, text, sentinel))
                self.assertEqual(e.status, cls.status)
                again = pickle.loads(pickle.dumps(e))
                self.assertEqual((type(again), again.text, again.status, again.sentinel),
                                 (cls, text, e.status, sentinel))


class BadInput(unittest.TestCase):
    """Wrong types and lengths and integers out of range: Python's own errors, raised before
    anything reaches the library."""

    def test_python_errors(self) -> None:
        q: Any = qor  # the package as a caller without type checking sees it
        keys: Any = COMMITTEE.public_keys
        cases: list[tuple[str, Callable[[], Any], type[Exception]]] = [
            ("node ID of 19 bytes", lambda: q.node_id_string(bytes(19)), ValueError),
            ("node ID as hex text", lambda: q.node_id_string("00" * 20), TypeError),
            ("target of 21 bytes", lambda: q.node_id_unmarshal_json("null", bytes(21)),
             ValueError),
            ("ID of 31 bytes", lambda: q.VotePosition(block_id=bytes(31)), ValueError),
            ("negative height", lambda: q.VotePosition(height=-1), ValueError),
            ("height of 2**64", lambda: q.VotePosition(height=1 << 64), ValueError),
            ("round of 2**32", lambda: q.VotePosition(round=1 << 32), ValueError),
            ("height as float", lambda: q.VotePosition(height=1.0), TypeError),
            ("tier of 256", lambda: q.QuorumCert(tier=256, position=POSITION, threshold=1),
             ValueError),
            ("version of 2**16",
             lambda: q.QuorumCert(version=1 << 16, tier=2, position=POSITION, threshold=1),
             ValueError),
            ("position as dict", lambda: q.QuorumCert(tier=2, position={}, threshold=1),
             TypeError),
            ("vote as tuple", lambda: q.QuorumCert(tier=2, position=POSITION, threshold=1,
                                                   votes=[(bytes(20), True, b"")]), TypeError),
            ("accept as int", lambda: q.SignedVote(bytes(20), 1, b""), TypeError),
            ("total of -1", lambda: q.two_thirds_stake_floor(-1), ValueError),
            ("total of 2**64", lambda: q.half_stake_floor(1 << 64), ValueError),
            ("n of 2**63", lambda: q.vesk_quorum(1 << 63), ValueError),
            ("k below -2**63", lambda: q.alpha_for_k(-(1 << 63) - 1), ValueError),
            ("n as str", lambda: q.equal_stake_supermajority_threshold("3"), TypeError),
            ("required threshold of 2**32", lambda: COMMITTEE.cert(1).verify_for_policy(
                COMMITTEE.key_table(), epoch_height=0, required_threshold=1 << 32,
                accepted_tier=2), ValueError),
            ("table of public keys",
             lambda: COMMITTEE.cert(1).verify(keys, epoch_height=0), TypeError),
            ("public key of 47 bytes",
             lambda: q.KeyTable.from_compressed([(bytes(20), bytes(47))]), ValueError),
            ("secret key of 33 bytes",
             lambda: q.KeyTable.from_secret_keys({bytes(20): bytes(33)}), ValueError),
            ("more keys than signatures",
             lambda: q.first_invalid_signature(b"", [bytes(48)], []), ValueError),
            ("negative threads", lambda: q.Context(-1), ValueError),
            ("profile list item of 256",
             lambda: q.ChainSecurityProfile(allowed_proof_formats=(256,)), ValueError),
            ("profile list as str",
             lambda: q.ChainSecurityProfile(allowed_proof_formats="ab"), TypeError),
            ("profile name as bytes",
             lambda: q.ChainSecurityProfile(profile_name=b"STRICT"), TypeError),
            ("bridge flag as None",
             lambda: q.BridgeProfile(post_quantum_end_to_end=None), TypeError),
            ("builtin 4", lambda: q.builtin_profile(4), ValueError),
        ]
        for what, call, error in cases:
            with self.subTest(what):
                with self.assertRaises(error):
                    call()

    def test_bytes_that_are_no_key_are_answered_as_the_engine_answers_them(self) -> None:
        message = POSITION.canonical_vote_message()
        pk, sk = COMMITTEE.public_keys[0], COMMITTEE.secret_keys[0]
        sig = qor.sign(sk, message)
        self.assertTrue(qor.verify(pk, sig, message))
        # A key or signature of the wrong length does not decode, so it does not verify.
        self.assertFalse(qor.verify(pk[:-1], sig, message))
        self.assertFalse(qor.verify(pk, sig + b"\x00", message))
        # In a batch it is invalid where it stands; an invalid entry before it still decides.
        good = [(pk, sig)] * 3
        for batch, first in [(good, None), (good[:1] + [(pk[:47], sig)] + good, 1),
                             ([(pk, bytes(96))] + [(pk[:47], sig)], 0)]:
            pks, sigs = [p for p, _ in batch], [s for _, s in batch]
            self.assertEqual(qor.first_invalid_signature(message, pks, sigs), first)
        self.assertIsNone(qor.first_invalid_signature(message, [], []))
        # A secret key of the wrong length is refused as a secret key of bad bytes.
        calls: list[Callable[[], bytes]] = [lambda: qor.sign(sk[:31], message),
                                            lambda: qor.public_from_secret_key(sk + b"\x00")]
        for call in calls:
            with self.assertRaises(qor.ErrFailedSecretKeyDeserialize):
                call()

    def test_texts_with_any_bytes_are_refused_not_crashed_on(self) -> None:
        texts: list[str | bytes] = ["NodeID-\x00\x00", "NodeID-\udcff", b"NodeID-\xff\xfe",
                                    "\x00" * 100, "NodeID-" + "z" * 4000]
        for text in texts:
            with self.subTest(repr(text)[:40]):
                with self.assertRaises(qor.Error):
                    qor.node_id_from_string(text)
        with self.assertRaises(qor.ErrInvalidHex):
            qor.hex_decode("0g")
        self.assertEqual(qor.hex_decode("0aFF"), b"\x0a\xff")

    def test_bytes_or_text_that_do_not_decode_are_value_errors_and_verdicts_are_not(self) -> None:
        undecodable: list[Callable[[], Any]] = [
            lambda: qor.hex_decode("0g"),
            lambda: qor.cb58_decode("1"),
            lambda: qor.node_id_from_string("NodeID-1"),
            lambda: qor.QuorumCert.unmarshal_binary(bytes(279)),
            lambda: qor.public_key_from_compressed_bytes(bytes(48)),
            lambda: qor.signature_from_bytes(bytes(96)),
            lambda: qor.secret_key_from_bytes(bytes(32)),
        ]
        for call in undecodable:
            with self.assertRaises(ValueError):
                call()
        with COMMITTEE.key_table() as table:
            with self.assertRaises(qor.ErrQCBelowThreshold) as caught:
                COMMITTEE.cert(2, threshold=3).verify(table, epoch_height=0)
        self.assertNotIsInstance(caught.exception, ValueError)

    def test_each_status_of_the_interface_itself_has_its_own_class(self) -> None:
        cases = [(1, qor.BadArgumentError, ValueError), (2, qor.BufferTooSmallError, None),
                 (3, qor.OutOfMemoryError, MemoryError), (4, qor.InternalError, None)]
        for status, cls, builtin in cases:
            with self.subTest(status), \
                    mock.patch.object(_capi.lib, "qor_error_status", lambda err: status):
                holder = _capi.ErrorHolder()
                try:
                    e = holder.error()
                finally:
                    holder.free()
                self.assertIs(type(e), cls)
                self.assertEqual(e.status, status)
                self.assertIsInstance(e, qor.InterfaceError)
                if builtin is not None:
                    self.assertIsInstance(e, builtin)
        # The library's own refusal of an argument, with its text.
        length = ctypes.c_size_t()
        with self.assertRaises(qor.BadArgumentError) as caught:
            _capi.call(_capi.lib.qor_node_id_string, None, ctypes.create_string_buffer(64),
                       ctypes.byref(length))
        self.assertTrue(caught.exception.text)


PRELUDE = """
import atexit, os, threading
from qor import _capi
from tests.committee import Committee
free = _capi.lib.qor_key_table_free
def announced_free(ptr: int) -> None:
    os.write(1, b"freed\\n")
    free(ptr)
_capi.lib.qor_key_table_free = announced_free
"""

# Programs that use a table while the interpreter exits: an atexit handler registered before the
# first table, which runs after the finalizers' own exit hook; a daemon thread verifying. Each
# free of a table says so on stdout, so a free under a running verification shows even when it
# does not crash.
EXIT_PROGRAMS = {
    "atexit handler": """
committee = Committee.of(4)
cert = committee.cert(3)
def judge() -> None:
    cert.verify(table, epoch_height=0)
    print("verified, closed:", table.closed)
atexit.register(judge)
table = committee.key_table()
""",
    "daemon thread": """
committee = Committee.of(8)
cert = committee.cert(8)
table = committee.key_table()
verifying = threading.Event()
def judge() -> None:
    while True:
        verifying.set()
        cert.verify(table, epoch_height=0)
threading.Thread(target=judge, daemon=True).start()
verifying.wait()
print("verified, closed:", table.closed)
""",
}


class Handles(unittest.TestCase):
    def count_frees(self) -> mock.MagicMock:
        spy = mock.MagicMock(wraps=_capi.lib.qor_key_table_free)
        patcher = mock.patch.object(_capi.lib, "qor_key_table_free", spy)
        patcher.start()
        self.addCleanup(patcher.stop)
        return spy

    def test_closing_twice_frees_once_and_a_closed_table_is_refused(self) -> None:
        frees = self.count_frees()
        table = COMMITTEE.key_table()
        cert = COMMITTEE.cert(3)
        cert.verify(table, epoch_height=0)
        table.close()
        table.close()
        self.assertEqual(frees.call_count, 1)
        self.assertTrue(table.closed)
        with self.assertRaisesRegex(ValueError, "^qor: the key table is closed$"):
            cert.verify(table, epoch_height=0)
        self.assertEqual(frees.call_count, 1)

    def test_a_with_block_or_the_collector_frees_a_table_once(self) -> None:
        frees = self.count_frees()
        with COMMITTEE.key_table() as table:
            COMMITTEE.cert(2).verify(table, epoch_height=0)
        self.assertEqual(frees.call_count, 1)
        table.close()
        unclosed = COMMITTEE.key_table()
        del unclosed
        gc.collect()
        self.assertEqual(frees.call_count, 2)

    def test_a_handle_in_use_is_freed_when_its_last_call_ends(self) -> None:
        class Owner:
            pass

        owner, freed = Owner(), list[int]()
        handle = Handle(owner, 42, freed.append, "thing")
        with handle as ptr:
            self.assertEqual(ptr, 42)
            handle.close()  # another thread closes it during the call
            self.assertEqual(freed, [])
            with self.assertRaisesRegex(ValueError, "the thing is closed"):
                handle.acquire()
        self.assertEqual(freed, [42])
        handle.close()
        del owner
        gc.collect()
        self.assertEqual(freed, [42])

    def test_tables_in_use_at_interpreter_exit_are_not_freed_under_their_callers(self) -> None:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        for what, program in EXIT_PROGRAMS.items():
            code = PRELUDE + program
            for _ in range(3):
                with self.subTest(what):
                    done = subprocess.run([sys.executable, "-c", code], cwd=root,
                                          capture_output=True, text=True, timeout=120)
                    self.assertEqual((done.returncode, done.stdout, done.stderr),
                                     (0, "verified, closed: False\n", ""))

    def test_tables_are_made_by_their_constructors_only(self) -> None:
        with self.assertRaises(TypeError):
            qor.KeyTable()

    def test_one_table_and_one_context_shared_by_threads(self) -> None:
        good, forged = COMMITTEE.cert(6), COMMITTEE.cert(6)
        forged = dataclasses.replace(forged, votes=forged.votes[:5] + (dataclasses.replace(
            forged.votes[5], signature=forged.votes[4].signature),))
        failures: list[str] = []
        with COMMITTEE.key_table() as table, qor.Context(2) as context:
            def judge() -> None:
                for _ in range(3):
                    try:
                        good.verify_for_policy(table, epoch_height=0, required_threshold=5,
                                               accepted_tier=qor.Finality.VESK, context=context)
                    except qor.Error as e:
                        failures.append("good refused: %s" % e)
                    try:
                        forged.verify(table, epoch_height=0, context=context)
                        failures.append("forged accepted")
                    except qor.ErrQCSigInvalid:
                        pass

            threads = [threading.Thread(target=judge) for _ in range(4)]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
        self.assertEqual(failures, [])
        self.assertTrue(context.closed)
        with self.assertRaisesRegex(ValueError, "the context is closed"):
            good.verify(COMMITTEE.key_table(), epoch_height=0, context=context)


class Certificates(unittest.TestCase):
    def test_a_signed_certificate_encodes_decodes_and_verifies(self) -> None:
        cert = COMMITTEE.cert(6, threshold=5)
        wire = cert.marshal_binary()
        self.assertEqual(len(wire), 280 + 6 * (25 + 96))
        self.assertEqual(qor.QuorumCert.unmarshal_binary(wire), cert)
        with COMMITTEE.key_table() as table:
            cert.verify_for_policy(table, epoch_height=0, required_threshold=6,
                                   accepted_tier=qor.Finality.VESK)
            with self.assertRaises(qor.ErrQCBelowRequiredThreshold):
                cert.verify_for_policy(table, epoch_height=0, required_threshold=7,
                                       accepted_tier=qor.Finality.VESK)
            with self.assertRaises(qor.ErrQCTierNotAccepted):
                cert.verify_for_policy(table, epoch_height=0, required_threshold=6,
                                       accepted_tier=qor.Finality.ORRIN)

    def test_a_table_from_secret_keys_judges_as_one_from_public_keys(self) -> None:
        cert = COMMITTEE.cert(4)
        with qor.KeyTable.from_secret_keys(zip(COMMITTEE.nodes, COMMITTEE.secret_keys)) as t:
            cert.verify(t, epoch_height=0)
        with self.assertRaises(qor.ErrKeyTableAbsentKey):
            qor.KeyTable.from_secret_keys({bytes(20): bytes(32)})
        with self.assertRaises(qor.ErrKeyTableDuplicateNode):
            qor.KeyTable.from_compressed([(bytes(20), COMMITTEE.public_keys[0])] * 2)

    def test_verify_many_answers_as_verify_for_policy_does_for_each(self) -> None:
        good = COMMITTEE.cert(6)
        swapped = dataclasses.replace(good, votes=(good.votes[1], good.votes[0]) + good.votes[2:])
        # Votes signed over another position than the one the certificate holds.
        elsewhere = dataclasses.replace(
            COMMITTEE.cert(5, position=qor.VotePosition(chain_id=b"\x01" * 32)), position=POSITION)
        certs = [good, COMMITTEE.cert(4), swapped, elsewhere,
                 dataclasses.replace(good, tier=qor.Finality.ORRIN), good]
        policy: dict[str, Any] = dict(epoch_height=0, required_threshold=5,
                                      accepted_tier=qor.Finality.VESK)
        with COMMITTEE.key_table() as table, qor.Context(2) as context:
            answers = qor.verify_many(certs, table, context=context, **policy)
            self.assertEqual(qor.verify_many([], table, **policy), [])
            for cert, answer in zip(certs, answers):
                try:
                    cert.verify_for_policy(table, **policy)
                    alone = None
                except qor.Error as e:
                    alone = e
                self.assertEqual(repr(answer), repr(alone))
        self.assertEqual([type(a) for a in answers],
                         [type(None), qor.ErrQCBelowRequiredThreshold,
                          qor.ErrQCNotStrictlyIncreasing, qor.ErrQCSigInvalid,
                          qor.ErrQCTierNotAccepted, type(None)])


class Profiles(unittest.TestCase):
    def test_builtin_profiles_validate_and_carry_their_digest(self) -> None:
        for which in qor.BuiltinProfile:
            with self.subTest(which.name):
                profile = qor.builtin_profile(which)
                profile.validate()
                self.assertEqual(profile.compute_hash(), profile.profile_hash)
        for bridge in qor.BuiltinBridgeProfile:
            qor.builtin_bridge_profile(bridge).validate()
        strict = qor.builtin_profile(qor.BuiltinProfile.STRICT_PQ)
        self.assertEqual((strict.profile_id, strict.profile_name, strict.allowed_proof_backends),
                         (1, "STRICT", (33, 32, 34, 35, 36)))
        # The lists are hashed as sets of identifiers: their order does not change the digest.
        reordered = dataclasses.replace(strict, allowed_proof_backends=(36, 35, 34, 33, 32))
        self.assertEqual(reordered.compute_hash(), strict.profile_hash)
        with self.assertRaises(qor.Error) as caught:
            dataclasses.replace(strict, profile_id=0).compute_hash()
        self.assertTrue(caught.exception.text.startswith("ChainSecurityProfile.ComputeHash: "))


class Layout(unittest.TestCase):
    def test_structs_have_the_layouts_the_header_pins(self) -> None:
        pins: list[tuple[type[ctypes.Structure], int, dict[str, int]]] = [
            (_capi.VotePosition, 272, {"chain_id": 0, "height": 32, "round": 40, "block_id": 44,
                                       "validator_set_root": 236}),
            (_capi.CertHeader, 280, {"version": 0, "qc_type": 2, "tier": 3, "threshold": 4,
                                     "position": 8}),
            (_capi.Vote, 40, {"node_id": 0, "accept": 20, "signature": 24,
                              "signature_len": 32}),
            (_capi.ChainSecurityProfile, 136,
             {"profile_id": 0, "profile_name": 8, "profile_name_len": 16, "profile_hash": 24,
              "hash_suite_id": 72, "allowed_proof_backends": 80,
              "allowed_proof_backends_len": 88, "allowed_proof_formats": 96,
              "allowed_proof_formats_len": 104, "min_soundness_bits": 112,
              "require_transparent": 116, "wallet_scheme_id": 123, "forbid_ecdsa_wallets": 129,
              "require_typed_tx_auth": 133}),
            (_capi.BridgeProfile, 40, {"profile_id": 0, "name": 8, "name_len": 16,
                                       "source_finality_scheme": 24,
                                       "allows_classical_admin": 30,
                                       "post_quantum_end_to_end": 35}),
        ]
        # Lengths inside the structs are 64 bits wide on every target, as the header's uint64_t.
        for struct, name in [(_capi.Vote, "signature_len"),
                             (_capi.ChainSecurityProfile, "profile_name_len"),
                             (_capi.ChainSecurityProfile, "allowed_proof_backends_len"),
                             (_capi.ChainSecurityProfile, "allowed_proof_formats_len"),
                             (_capi.BridgeProfile, "name_len")]:
            self.assertEqual(getattr(struct, name).size, 8, name)
        for struct, size, offsets in pins:
            with self.subTest(struct.__name__):
                self.assertEqual(ctypes.sizeof(struct), size)
                for name, offset in offsets.items():
                    self.assertEqual(getattr(struct, name).offset, offset, name)


class Declarations(unittest.TestCase):
    def test_every_call_the_package_makes_is_declared(self) -> None:
        package = os.path.dirname(qor.__file__)  # the installed package, when tested installed
        sources = [os.path.join(package, f) for f in os.listdir(package)
                   if f.endswith(".py")] + [wrapper.__file__]
        used: set[str] = set()
        for path in sources:
            with open(path, encoding="utf-8") as f:
                used |= set(re.findall(r"lib\.(qor_[a-z0-9_]+)", f.read()))
        self.assertEqual(used - set(_capi._DECLARATIONS), set())

    def test_an_undeclared_call_is_refused_before_ctypes_makes_it(self) -> None:
        with self.assertRaisesRegex(AttributeError, "qor_no_such_call has no declaration"):
            _capi.lib.qor_no_such_call


class Loading(unittest.TestCase):
    def import_qor(self, **env: str | None) -> subprocess.CompletedProcess[str]:
        environ = dict(os.environ)
        for key, value in env.items():
            if value is None:
                environ.pop(key, None)
            else:
                environ[key] = value
        code = "import qor; print(qor._capi.lib._name, qor.library_version())"
        return subprocess.run([sys.executable, "-c", code], env=environ, capture_output=True,
                              text=True, cwd=os.path.dirname(os.path.dirname(qor.__file__)))

    def test_the_package_is_the_linked_librarys_version(self) -> None:
        try:
            version = importlib.metadata.version("qor")
        except importlib.metadata.PackageNotFoundError:
            self.skipTest("the package is not installed")
        self.assertEqual(version, qor.library_version())

    def test_a_library_path_that_does_not_load_is_an_import_error(self) -> None:
        done = self.import_qor(QOR_LIBRARY="/nonexistent/libqor_capi.so")
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("ImportError: qor: cannot load QOR_LIBRARY=/nonexistent/libqor_capi.so",
                      done.stderr)

    def test_the_library_is_found_through_pkg_config(self) -> None:
        libdir = subprocess.run(["pkg-config", "--variable=libdir", "qor"], capture_output=True,
                                text=True).stdout.strip()
        if not libdir:
            self.skipTest("pkg-config does not know qor here")
        done = self.import_qor(QOR_LIBRARY=None)
        self.assertEqual(done.returncode, 0, done.stderr)
        path = os.path.join(os.path.normpath(libdir), "libqor_capi.so")
        self.assertEqual(done.stdout, "%s %s\n" % (path, qor.library_version()))


if __name__ == "__main__":
    unittest.main()
