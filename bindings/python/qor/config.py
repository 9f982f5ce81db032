"""Stake and committee thresholds, chain security profiles and bridge profiles: their
validation, the canonical profile hash and the built-in records.

The profile records hold any values of their fields' widths; validation says which are allowed.
Identifier fields are plain integers, the proof back-end and format lists tuples of them.
"""

from __future__ import annotations

import ctypes
import enum
from ctypes import byref
from dataclasses import dataclass, fields
from typing import Any

from . import _args, _capi
from ._capi import PROFILE_DIGEST_SIZE, call, lib

def two_thirds_stake_floor(total: int) -> int:
    """floor(2 * total / 3), exact for every unsigned 64-bit total."""
    return int(lib.qor_two_thirds_stake_floor(_args.uint(total, "total", 64)))


def half_stake_floor(total: int) -> int:
    """floor(total / 2) of an unsigned 64-bit total."""
    return int(lib.qor_half_stake_floor(_args.uint(total, "total", 64)))


def equal_stake_supermajority_threshold(n: int) -> int:
    """The smallest count strictly above two thirds of n equal-stake members; 1 when n <= 0."""
    return int(lib.qor_equal_stake_supermajority_threshold(_args.sint(n, "n", 64)))


def alpha_for_k(k: int) -> int:
    """ceil(k * 0.69) in IEEE-754 double precision; exact for |k| <= 2**53."""
    return int(lib.qor_alpha_for_k(_args.sint(k, "k", 64)))


def _check(record: Any, widths: dict[str, int]) -> None:
    """Each field of `record` checked by the kind of its default value and normalised in place:
    integers 8 bits wide unless `widths` says otherwise, the lists' items 8 bits wide."""
    for f in fields(record):
        value, name, kind = getattr(record, f.name), f.name, type(f.default)
        if kind is int:
            value = _args.uint(value, name, widths.get(name, 8))
        elif kind is bool:
            _args.boolean(value, name)
        elif kind is str:
            if not isinstance(value, str):
                raise TypeError("%s must be a str, not %s" % (name, type(value).__name__))
        elif kind is bytes:
            value = _args.fixed(value, name, PROFILE_DIGEST_SIZE)
        else:
            if isinstance(value, str):
                raise TypeError("%s must be a sequence of 8-bit identifiers, not str" % name)
            value = tuple(_args.uint(v, name, 8) for v in value)
        object.__setattr__(record, name, value)


def _buffer(items: tuple[int, ...]) -> Any:
    """A list's items as the library reads them: a pointer and a length, NULL for none."""
    if not items:
        return None
    return ctypes.cast(ctypes.create_string_buffer(bytes(items), len(items)),
                       ctypes.POINTER(ctypes.c_uint8))


def _text(value: str) -> Any:
    raw = value.encode("utf-8", "surrogateescape")
    return ctypes.cast(ctypes.create_string_buffer(raw, len(raw) or 1),
                       ctypes.POINTER(ctypes.c_uint8)), len(raw)


def _read(ptr: Any, length: int) -> bytes:
    return ctypes.string_at(ptr, length) if length else b""


@dataclass(frozen=True, kw_only=True)
class ChainSecurityProfile:
    """A chain security profile, its fields in the engine's declared order. profile_hash is
    not read by validation or hashing; the built-in profiles carry their digest there."""

    profile_id: int = 0
    profile_name: str = ""
    profile_hash: bytes = bytes(PROFILE_DIGEST_SIZE)
    hash_suite_id: int = 0
    identity_scheme_id: int = 0
    finality_scheme_id: int = 0
    high_value_scheme_id: int = 0
    proof_policy_id: int = 0
    allowed_proof_backends: tuple[int, ...] = ()
    allowed_proof_formats: tuple[int, ...] = ()
    min_soundness_bits: int = 0
    min_hash_output_bits: int = 0
    require_transparent: bool = False
    forbid_pairings: bool = False
    forbid_kzg: bool = False
    forbid_trusted_setup: bool = False
    forbid_classical_snarks: bool = False
    forbid_dev_proofs: bool = False
    forbid_fallbacks: bool = False
    wallet_scheme_id: int = 0
    tx_scheme_id: int = 0
    contract_auth_id: int = 0
    key_exchange_id: int = 0
    high_value_kem: int = 0
    recovery_scheme_id: int = 0
    forbid_ecdsa_wallets: bool = False
    forbid_ecdsa_contract_auth: bool = False
    forbid_bls_contract_auth: bool = False
    forbid_classical_kem: bool = False
    require_typed_tx_auth: bool = False

    def __post_init__(self) -> None:
        _check(self, {"profile_id": 32, "min_soundness_bits": 16, "min_hash_output_bits": 16})

    def validate(self) -> None:
        """The structural validation: returns, or raises the first check it fails
        (ErrProfileFieldUnset, ErrProfileFieldInvalid, ErrProfileFieldUnknown)."""
        call(lib.qor_profile_validate, byref(self._struct()))

    def compute_hash(self) -> bytes:
        """The 48-byte canonical digest of a profile that validates; otherwise its validation
        failure, as "ChainSecurityProfile.ComputeHash: " and the failure's text."""
        out = ctypes.create_string_buffer(PROFILE_DIGEST_SIZE)
        call(lib.qor_profile_compute_hash, byref(self._struct()), out)
        return out.raw

    def _struct(self) -> _capi.ChainSecurityProfile:
        # The struct keeps the name's and lists' buffers alive (ctypes' _objects) while it lives.
        s = _capi.ChainSecurityProfile()
        for f in fields(self):
            if f.name == "profile_name":
                s.profile_name, s.profile_name_len = _text(self.profile_name)
            elif f.name == "profile_hash":
                ctypes.memmove(s.profile_hash, self.profile_hash, PROFILE_DIGEST_SIZE)
            elif f.name in ("allowed_proof_backends", "allowed_proof_formats"):
                items = getattr(self, f.name)
                setattr(s, f.name, _buffer(items))
                setattr(s, f.name + "_len", len(items))
            else:
                setattr(s, f.name, getattr(self, f.name))
        return s

    @classmethod
    def _of(cls, s: _capi.ChainSecurityProfile) -> ChainSecurityProfile:
        values: dict[str, Any] = {}
        for f in fields(cls):
            if f.name == "profile_name":
                values[f.name] = _read(s.profile_name, s.profile_name_len).decode(
                    "utf-8", "surrogateescape")
            elif f.name == "profile_hash":
                values[f.name] = bytes(s.profile_hash)
            elif f.name in ("allowed_proof_backends", "allowed_proof_formats"):
                values[f.name] = tuple(_read(getattr(s, f.name), getattr(s, f.name + "_len")))
            else:
                values[f.name] = getattr(s, f.name)
        return cls(**values)


@dataclass(frozen=True, kw_only=True)
class BridgeProfile:
    """A bridge profile, its fields in the engine's declared order (the engine's Name is
    profile_name here, as in the corpus)."""

    profile_id: int = 0
    profile_name: str = ""
    source_finality_scheme: int = 0
    dest_finality_scheme: int = 0
    proof_policy_id: int = 0
    bridge_admin_scheme: int = 0
    bridge_pause_scheme: int = 0
    hash_suite_id: int = 0
    allows_classical_admin: bool = False
    allows_bls_aggregate: bool = False
    allows_kzg_commitment: bool = False
    allows_groth16_wrap: bool = False
    allows_pairing_precompile: bool = False
    post_quantum_end_to_end: bool = False

    def __post_init__(self) -> None:
        _check(self, {"profile_id": 32})

    def validate(self) -> None:
        """The bridge validation: returns, or raises the first check it fails."""
        call(lib.qor_bridge_profile_validate, byref(self._struct()))

    def _struct(self) -> _capi.BridgeProfile:
        s = _capi.BridgeProfile()
        for f in fields(self):
            if f.name == "profile_name":
                s.name, s.name_len = _text(self.profile_name)
            else:
                setattr(s, f.name, getattr(self, f.name))
        return s

    @classmethod
    def _of(cls, s: _capi.BridgeProfile) -> BridgeProfile:
        values: dict[str, Any] = {f.name: getattr(s, f.name) for f in fields(cls)
                                  if f.name != "profile_name"}
        values["profile_name"] = _read(s.name, s.name_len).decode("utf-8", "surrogateescape")
        return cls(**values)


class BuiltinProfile(enum.IntEnum):
    STRICT_PQ = 0
    PERMISSIVE = 1
    FIPS = 2
    FORK_CLASSICAL_COMPAT_UNSAFE = 3


class BuiltinBridgeProfile(enum.IntEnum):
    STRICT_PQ = 0
    CLASSICAL_COMPAT = 1


def builtin_profile(which: BuiltinProfile) -> ChainSecurityProfile:
    """A built-in chain security profile, its profile_hash holding its digest."""
    s = _capi.ChainSecurityProfile()
    call(lib.qor_builtin_profile, BuiltinProfile(which), byref(s))
    return ChainSecurityProfile._of(s)


def builtin_bridge_profile(which: BuiltinBridgeProfile) -> BridgeProfile:
    """A built-in bridge profile."""
    s = _capi.BridgeProfile()
    call(lib.qor_builtin_bridge_profile, BuiltinBridgeProfile(which), byref(s))
    return BridgeProfile._of(s)
