"""The C interface (qor.h) as ctypes sees it: the library, its structs and its functions.

Only this module touches ctypes declarations. The library is, in this order of precedence, the
file named by the environment variable QOR_LIBRARY; libqor_capi in the libdir that pkg-config
gives for qor (PKG_CONFIG_PATH decides which qor.pc); or libqor_capi wherever the dynamic loader
finds it (LD_LIBRARY_PATH, the system's folders). ctypes releases the GIL around every call, so
work in the library runs in parallel with other Python threads.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import glob
import os
import shutil
import subprocess
from ctypes import (
    POINTER,
    Structure,
    byref,
    c_bool,
    c_char_p,
    c_int,
    c_int64,
    c_size_t,
    c_uint,
    c_uint8,
    c_uint16,
    c_uint32,
    c_uint64,
    c_void_p,
)
from contextlib import contextmanager
from typing import Any, Callable, Iterator

from . import errors

ABI_VERSION = 1
_LIBRARY = "qor_capi"

ID_SIZE = 32
NODE_ID_SIZE = 20
SECRET_KEY_SIZE = 32
PUBLIC_KEY_SIZE = 48
SIGNATURE_SIZE = 96
VOTE_MESSAGE_SIZE = 226
CERT_HEADER_WIRE_SIZE = 280
PROFILE_DIGEST_SIZE = 48
NODE_ID_STRING_SIZE = 41
NODE_ID_JSON_SIZE = 43

OK = 0
ERR_BUFFER_TOO_SMALL = 2


def _pkg_config_candidates() -> list[str]:
    if shutil.which("pkg-config") is None:
        return []
    try:
        done = subprocess.run(["pkg-config", "--variable=libdir", "qor"], capture_output=True,
                              text=True, check=False)
    except OSError:
        return []
    libdir = done.stdout.strip()
    if done.returncode != 0 or not libdir:
        return []
    exact = os.path.join(os.path.normpath(libdir), "lib%s.so" % _LIBRARY)
    return [exact] + sorted(glob.glob(exact + ".*"))


def _load() -> ctypes.CDLL:
    path = os.environ.get("QOR_LIBRARY")
    if path:
        try:
            return ctypes.CDLL(path)
        except OSError as e:
            raise ImportError("qor: cannot load QOR_LIBRARY=%s: %s" % (path, e)) from e
    tried = []
    for candidate in _pkg_config_candidates():
        if os.path.exists(candidate):
            try:
                return ctypes.CDLL(candidate)
            except OSError as e:
                tried.append("%s: %s" % (candidate, e))
    name = ctypes.util.find_library(_LIBRARY) or "lib%s.so" % _LIBRARY
    try:
        return ctypes.CDLL(name)
    except OSError as e:
        tried.append("%s: %s" % (name, e))
    raise ImportError("qor: cannot find lib%s: run scripts/binding python in the pellar "
                      "repository and source the build/prefix/env.sh it writes, or set "
                      "QOR_LIBRARY to the library's path (tried %s)" % (_LIBRARY, "; ".join(tried)))


_cdll = _load()

# ---- Structs, with the layouts qor.h pins -------------------------------------------------------
# Lengths inside the structs are uint64_t in the header (c_uint64); the functions' size_t
# arguments are c_size_t.

_Id = c_uint8 * ID_SIZE
_NodeId = c_uint8 * NODE_ID_SIZE
_Bytes = POINTER(c_uint8)


class VotePosition(Structure):
    _fields_ = [
        ("chain_id", _Id),
        ("height", c_uint64),
        ("round", c_uint32),
        ("block_id", _Id),
        ("parent_id", _Id),
        ("canonical_id", _Id),
        ("parent_canonical_id", _Id),
        ("execution_state_root", _Id),
        ("payload_root", _Id),
        ("validator_set_root", _Id),
    ]


class CertHeader(Structure):
    _fields_ = [
        ("version", c_uint16),
        ("qc_type", c_uint8),
        ("tier", c_uint8),
        ("threshold", c_uint32),
        ("position", VotePosition),
    ]


class Vote(Structure):
    _fields_ = [
        ("node_id", _NodeId),
        ("accept", c_bool),
        ("signature", _Bytes),
        ("signature_len", c_uint64),
    ]


class ChainSecurityProfile(Structure):
    _fields_ = [
        ("profile_id", c_uint32),
        ("profile_name", _Bytes),
        ("profile_name_len", c_uint64),
        ("profile_hash", c_uint8 * PROFILE_DIGEST_SIZE),
        ("hash_suite_id", c_uint8),
        ("identity_scheme_id", c_uint8),
        ("finality_scheme_id", c_uint8),
        ("high_value_scheme_id", c_uint8),
        ("proof_policy_id", c_uint8),
        ("allowed_proof_backends", _Bytes),
        ("allowed_proof_backends_len", c_uint64),
        ("allowed_proof_formats", _Bytes),
        ("allowed_proof_formats_len", c_uint64),
        ("min_soundness_bits", c_uint16),
        ("min_hash_output_bits", c_uint16),
        ("require_transparent", c_bool),
        ("forbid_pairings", c_bool),
        ("forbid_kzg", c_bool),
        ("forbid_trusted_setup", c_bool),
        ("forbid_classical_snarks", c_bool),
        ("forbid_dev_proofs", c_bool),
        ("forbid_fallbacks", c_bool),
        ("wallet_scheme_id", c_uint8),
        ("tx_scheme_id", c_uint8),
        ("contract_auth_id", c_uint8),
        ("key_exchange_id", c_uint8),
        ("high_value_kem", c_uint8),
        ("recovery_scheme_id", c_uint8),
        ("forbid_ecdsa_wallets", c_bool),
        ("forbid_ecdsa_contract_auth", c_bool),
        ("forbid_bls_contract_auth", c_bool),
        ("forbid_classical_kem", c_bool),
        ("require_typed_tx_auth", c_bool),
    ]


class BridgeProfile(Structure):
    _fields_ = [
        ("profile_id", c_uint32),
        ("name", _Bytes),
        ("name_len", c_uint64),
        ("source_finality_scheme", c_uint8),
        ("dest_finality_scheme", c_uint8),
        ("proof_policy_id", c_uint8),
        ("bridge_admin_scheme", c_uint8),
        ("bridge_pause_scheme", c_uint8),
        ("hash_suite_id", c_uint8),
        ("allows_classical_admin", c_bool),
        ("allows_bls_aggregate", c_bool),
        ("allows_kzg_commitment", c_bool),
        ("allows_groth16_wrap", c_bool),
        ("allows_pairing_precompile", c_bool),
        ("post_quantum_end_to_end", c_bool),
    ]


# ---- Functions ----------------------------------------------------------------------------------

# Byte and text inputs travel as c_char_p: a bytes object passes its own buffer, uncopied.
_in = c_char_p
_out = c_char_p  # a ctypes.create_string_buffer
_size = c_size_t
_err = c_void_p
_status = c_int
_P = POINTER

_DECLARATIONS: dict[str, tuple[Any, list[Any]]] = {
    "qor_version": (c_char_p, []),
    "qor_abi_version": (c_uint, []),
    "qor_status_name": (c_char_p, [c_int]),
    "qor_error_new": (c_void_p, []),
    "qor_error_free": (None, [_err]),
    "qor_error_status": (_status, [_err]),
    "qor_error_text": (c_void_p, [_err, _P(c_size_t)]),
    "qor_two_thirds_stake_floor": (c_uint64, [c_uint64]),
    "qor_half_stake_floor": (c_uint64, [c_uint64]),
    "qor_equal_stake_supermajority_threshold": (c_int64, [c_int64]),
    "qor_vesk_quorum": (c_int64, [c_int64]),
    "qor_vesk_signer_floor": (c_int64, [c_int64]),
    "qor_alpha_for_k": (c_int64, [c_int64]),
    "qor_vote_message": (_status, [_P(VotePosition), c_bool, _out, _err]),
    "qor_secret_key_from_seed": (_status, [_in, _size, _out, _err]),
    "qor_secret_key_from_bytes": (_status, [_in, _size, _out, _err]),
    "qor_public_key_from_secret_key": (_status, [_in, _out, _err]),
    "qor_sign": (_status, [_in, _in, _size, _out, _err]),
    "qor_verify": (_status, [_in, _in, _in, _size, _P(c_bool), _err]),
    "qor_public_key_from_bytes": (_status, [_in, _size, _out, _err]),
    "qor_signature_from_bytes": (_status, [_in, _size, _out, _err]),
    "qor_batch_verify": (_status, [_in, _size, _in, _in, _size, c_void_p, _P(c_size_t), _err]),
    "qor_node_id_string": (_status, [_in, _out, _P(c_size_t), _err]),
    "qor_node_id_json": (_status, [_in, _out, _P(c_size_t), _err]),
    "qor_node_id_from_string": (_status, [_in, _size, _out, _err]),
    "qor_node_id_unmarshal_json": (_status, [_in, _size, _out, _err]),
    "qor_short_id_from_string": (_status, [_in, _size, _out, _err]),
    "qor_short_id_from_prefixed_string": (_status, [_in, _size, _in, _size, _out, _err]),
    "qor_to_short_id": (_status, [_in, _size, _out, _err]),
    "qor_cb58_encode": (_status, [_in, _size, _out, _size, _P(c_size_t), _err]),
    "qor_cb58_decode": (_status, [_in, _size, _out, _size, _P(c_size_t), _err]),
    "qor_hex_decode": (_status, [_in, _size, _out, _size, _P(c_size_t), _err]),
    "qor_cert_unmarshal": (_status, [_in, _size, _P(c_void_p), _err]),
    "qor_cert_new": (_status, [_P(CertHeader), _P(c_void_p), _err]),
    "qor_cert_add_vote": (_status, [c_void_p, _in, c_bool, _in, _size, _err]),
    "qor_cert_free": (None, [c_void_p]),
    "qor_cert_get_header": (_status, [c_void_p, _P(CertHeader), _err]),
    "qor_cert_vote_count": (c_size_t, [c_void_p]),
    "qor_cert_get_vote": (_status, [c_void_p, c_size_t, _P(Vote), _err]),
    "qor_cert_marshal": (_status, [c_void_p, _out, _size, _P(c_size_t), _err]),
    "qor_key_table_from_compressed": (_status, [_in, _in, _size, _P(c_void_p), _err]),
    "qor_key_table_from_secret_keys": (_status, [_in, _in, _size, _P(c_void_p), _err]),
    "qor_key_table_free": (None, [c_void_p]),
    "qor_context_new": (_status, [c_uint, _P(c_void_p), _err]),
    "qor_context_free": (None, [c_void_p]),
    "qor_cert_verify": (_status, [c_void_p, c_void_p, c_uint64, c_void_p, _err]),
    "qor_cert_verify_for_policy":
        (_status, [c_void_p, c_void_p, c_uint64, c_uint32, c_uint8, c_void_p, _err]),
    "qor_cert_verify_many": (_status, [_P(c_void_p), c_size_t, c_void_p, c_uint64, c_uint32,
                                       c_uint8, c_void_p, _P(c_int), _P(c_void_p), _err]),
    "qor_profile_validate": (_status, [_P(ChainSecurityProfile), _err]),
    "qor_profile_compute_hash": (_status, [_P(ChainSecurityProfile), _out, _err]),
    "qor_bridge_profile_validate": (_status, [_P(BridgeProfile), _err]),
    "qor_builtin_profile": (_status, [c_int, _P(ChainSecurityProfile), _err]),
    "qor_builtin_bridge_profile": (_status, [c_int, _P(BridgeProfile), _err]),
}



class _Library:
    """The library's functions that _DECLARATIONS types, and no other: ctypes would call an
    undeclared one with every argument as a C int and its result as one, which crashes or
    corrupts memory, so naming it is an AttributeError instead."""

    def __init__(self, cdll: ctypes.CDLL) -> None:
        self._name = cdll._name  # the file it was loaded from
        for name, (restype, argtypes) in _DECLARATIONS.items():
            fn = getattr(cdll, name)
            fn.restype = restype
            fn.argtypes = argtypes
            setattr(self, name, fn)

    def __getattr__(self, name: str) -> Any:
        raise AttributeError("qor: %s has no declaration in _capi.py's _DECLARATIONS" % name)


lib = _Library(_cdll)

if lib.qor_abi_version() != ABI_VERSION:
    raise ImportError("qor: the library has ABI version %d; this package speaks version %d" %
                      (lib.qor_abi_version(), ABI_VERSION))

# ---- Calls and their errors ---------------------------------------------------------------------


def status_name(status: int) -> str | None:
    """The sentinel name of `status` ("" for none), None for a number that is no status."""
    name = lib.qor_status_name(status)
    return None if name is None else name.decode("ascii")


def _error_of(err: int) -> errors.Error:
    status = lib.qor_error_status(err)
    length = c_size_t()
    text = lib.qor_error_text(err, byref(length))
    raw = ctypes.string_at(text, length.value) if length.value else b""
    text = raw.decode("utf-8", "surrogateescape")
    if status == errors.PlainError.status:
        return errors.PlainError(text, status, "")
    if status in errors.INTERFACE_ERRORS:
        return errors.INTERFACE_ERRORS[status](text, status, "")
    return errors.SENTINELS.get(status, errors.Error)(text, status, status_name(status) or "")


class ErrorHolder:
    """A qor_error; whoever makes one frees it."""

    def __init__(self) -> None:
        self.ptr = lib.qor_error_new()
        if not self.ptr:
            raise MemoryError("qor: no memory for an error holder")

    def free(self) -> None:
        lib.qor_error_free(self.ptr)

    def error(self) -> errors.Error:
        return _error_of(self.ptr)


@contextmanager
def calls() -> Iterator[Callable[..., None]]:
    """A function that calls a qor_ function with an error holder last and raises its refusal.
    One holder serves every call made within the block."""
    holder = ErrorHolder()

    def call(fn: Callable[..., int], *args: Any) -> None:
        if fn(*args, holder.ptr) != OK:
            raise holder.error()

    try:
        yield call
    finally:
        holder.free()


def call(fn: Callable[..., int], *args: Any) -> None:
    """One call of a qor_ function with an error holder last; raises its refusal."""
    holder = ErrorHolder()
    try:
        if fn(*args, holder.ptr) != OK:
            raise holder.error()
    finally:
        holder.free()


def call_sized(fn: Callable[..., int], *args: Any, capacity: int) -> bytes:
    """A call that writes a result of variable length: `args`, then a buffer of `capacity`
    bytes, the capacity, the result's length and an error holder. When the library asks for
    more, a second call gets what it asked for."""
    length = c_size_t()
    holder = ErrorHolder()
    try:
        for attempt in range(2):
            buf = ctypes.create_string_buffer(max(capacity, 1))
            status = fn(*args, buf, capacity, byref(length), holder.ptr)
            if status == OK:
                return buf.raw[:length.value]
            if status != ERR_BUFFER_TOO_SMALL or attempt == 1:
                raise holder.error()
            capacity = length.value
    finally:
        holder.free()
    raise AssertionError("unreachable")
