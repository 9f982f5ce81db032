"""Vote positions and the canonical vote message, quorum certificates with their binary encoding,
a committee's key table, and certificate verification.

The records are frozen dataclasses that check their fields when made (lengths: ValueError; types:
TypeError; integers beyond their widths: ValueError) and may hold any values the C records can:
a certificate that breaks the rules is still a certificate, which verification refuses.
"""

from __future__ import annotations

import ctypes
import enum
from collections.abc import Iterable, Mapping, Sequence
from ctypes import byref, c_int, c_void_p
from dataclasses import dataclass, field
from typing import Any

from . import _args, _capi, errors
from ._capi import (
    CERT_HEADER_WIRE_SIZE,
    ID_SIZE,
    NODE_ID_SIZE,
    PUBLIC_KEY_SIZE,
    SECRET_KEY_SIZE,
    VOTE_MESSAGE_SIZE,
    call,
    calls,
    lib,
)
from ._handle import Handle
from .bls import Context, context_handle


class Finality(enum.IntEnum):
    """A certificate's finality tier."""

    AMBREL = 0
    RUSK = 1
    VESK = 2
    ORRIN = 3
    DALM = 4


QC_FINALITY = 1
"""The certificate type of a finality certificate (QCType)."""
QUORUM_CERT_VERSION = 3
"""The certificate version this engine writes and verifies."""

_EMPTY_ID = bytes(ID_SIZE)
_IDS = ("chain_id", "block_id", "parent_id", "canonical_id", "parent_canonical_id",
        "execution_state_root", "payload_root", "validator_set_root")


def _set(record: Any, name: str, value: Any) -> None:
    object.__setattr__(record, name, value)


@dataclass(frozen=True, kw_only=True)
class VotePosition:
    """The position a vote binds: eight 32-byte IDs, a 64-bit height and a 32-bit round. An
    all-zero canonical_id means "use block_id", an all-zero parent_canonical_id "use
    parent_id"."""

    chain_id: bytes = _EMPTY_ID
    height: int = 0
    round: int = 0
    block_id: bytes = _EMPTY_ID
    parent_id: bytes = _EMPTY_ID
    canonical_id: bytes = _EMPTY_ID
    parent_canonical_id: bytes = _EMPTY_ID
    execution_state_root: bytes = _EMPTY_ID
    payload_root: bytes = _EMPTY_ID
    validator_set_root: bytes = _EMPTY_ID

    def __post_init__(self) -> None:
        for name in _IDS:
            _set(self, name, _args.fixed(getattr(self, name), name, ID_SIZE))
        _set(self, "height", _args.uint(self.height, "height", 64))
        _set(self, "round", _args.uint(self.round, "round", 32))

    def canonical_vote_message(self, accept: bool = True) -> bytes:
        """The 226-byte canonical vote message: the accept form (the one every signer and
        verifier uses) unless accept is False."""
        accept = _args.boolean(accept, "accept")
        out = ctypes.create_string_buffer(VOTE_MESSAGE_SIZE)
        call(lib.qor_vote_message, byref(_position_struct(self)), accept, out)
        return out.raw


def _position_struct(p: VotePosition) -> _capi.VotePosition:
    s = _capi.VotePosition(height=p.height, round=p.round)
    for name in _IDS:
        ctypes.memmove(getattr(s, name), getattr(p, name), ID_SIZE)
    return s


def _position_of(s: _capi.VotePosition) -> VotePosition:
    ids = {name: bytes(getattr(s, name)) for name in _IDS}
    return VotePosition(height=s.height, round=s.round, **ids)


@dataclass(frozen=True)
class SignedVote:
    """One vote of a certificate: the voter's node ID, accept or reject, and its signature
    (of any length as held; a valid one is 96 bytes)."""

    node_id: bytes
    accept: bool
    signature: bytes

    def __post_init__(self) -> None:
        _set(self, "node_id", _args.fixed(self.node_id, "node_id", NODE_ID_SIZE))
        _args.boolean(self.accept, "accept")
        _set(self, "signature", _args.as_bytes(self.signature, "signature"))


@dataclass(frozen=True, kw_only=True)
class QuorumCert:
    """A quorum certificate: its header and its votes, in the order held."""

    version: int = QUORUM_CERT_VERSION
    qc_type: int = QC_FINALITY
    tier: int
    position: VotePosition
    threshold: int
    votes: tuple[SignedVote, ...] = field(default=())

    def __post_init__(self) -> None:
        _set(self, "version", _args.uint(self.version, "version", 16))
        _set(self, "qc_type", _args.uint(self.qc_type, "qc_type", 8))
        _set(self, "tier", _args.uint(self.tier, "tier", 8))
        _set(self, "threshold", _args.uint(self.threshold, "threshold", 32))
        if not isinstance(self.position, VotePosition):
            raise TypeError("position must be a VotePosition, not %s" %
                            type(self.position).__name__)
        votes = tuple(self.votes)
        for v in votes:
            if not isinstance(v, SignedVote):
                raise TypeError("votes must be SignedVotes, not %s" % type(v).__name__)
        _set(self, "votes", votes)

    @classmethod
    def unmarshal_binary(cls, wire: bytes) -> QuorumCert:
        """The certificate encoded in `wire`. Checks the layout only, never validity; refusals:
        ErrQCHeaderTruncated, ErrQCVoteTruncated, ErrQCAcceptByte, ErrQCSignatureLength,
        ErrQCTrailingBytes, the first fault deciding."""
        wire = _args.as_bytes(wire, "wire")
        ptr = c_void_p()
        call(lib.qor_cert_unmarshal, wire, len(wire), byref(ptr))
        try:
            return _cert_of(ptr.value or 0)
        finally:
            lib.qor_cert_free(ptr)

    def marshal_binary(self) -> bytes:
        """The binary encoding: 280 bytes of header, then per vote 25 bytes and its signature.
        ErrQCTooLarge for 2^32 votes or a signature of 2^32 bytes or more."""
        size = CERT_HEADER_WIRE_SIZE + sum(25 + len(v.signature) for v in self.votes)
        with _cert_handle(self) as ptr:
            return _capi.call_sized(lib.qor_cert_marshal, ptr, capacity=size)

    def verify(self, table: KeyTable, *, epoch_height: int,
               context: Context | None = None) -> None:
        """Returns when every vote is an accept vote by a distinct voter of `table`, signed over
        the position's accept message, and the votes reach the certificate's own threshold at
        tier Vesk or Orrin; otherwise raises the first refusal of the engine's Verify. The
        threshold and tier are the certificate's own claims, which nobody signs: a node judges
        with verify_for_policy."""
        height = _args.uint(epoch_height, "epoch_height", 64)
        with _table_handle(table) as t, context_handle(context) as ctx, \
                _cert_handle(self) as cert:
            call(lib.qor_cert_verify, cert, t, height, ctx)

    def verify_for_policy(self, table: KeyTable, *, epoch_height: int, required_threshold: int,
                          accepted_tier: int, context: Context | None = None) -> None:
        """verify(), then the caller's policy: a required threshold of 0 is
        ErrQCPolicyThresholdZero, a tier other than `accepted_tier` ErrQCTierNotAccepted, fewer
        verified accept votes than `required_threshold` ErrQCBelowRequiredThreshold."""
        height = _args.uint(epoch_height, "epoch_height", 64)
        required = _args.uint(required_threshold, "required_threshold", 32)
        tier = _args.uint(accepted_tier, "accepted_tier", 8)
        with _table_handle(table) as t, context_handle(context) as ctx, \
                _cert_handle(self) as cert:
            call(lib.qor_cert_verify_for_policy, cert, t, height, required, tier, ctx)


class _CertHandle:
    """A qor_cert built from a QuorumCert for the duration of a with block."""

    def __init__(self, cert: QuorumCert) -> None:
        self._cert = cert
        self._ptr = c_void_p()

    def __enter__(self) -> c_void_p:
        cert = self._cert
        header = _capi.CertHeader(version=cert.version, qc_type=cert.qc_type, tier=cert.tier,
                                  threshold=cert.threshold,
                                  position=_position_struct(cert.position))
        with calls() as c:
            c(lib.qor_cert_new, byref(header), byref(self._ptr))
            try:
                for v in cert.votes:
                    c(lib.qor_cert_add_vote, self._ptr, v.node_id, v.accept, v.signature,
                      len(v.signature))
            except BaseException:
                lib.qor_cert_free(self._ptr)
                raise
        return self._ptr

    def __exit__(self, *exc: Any) -> None:
        lib.qor_cert_free(self._ptr)


def _cert_handle(cert: QuorumCert) -> _CertHandle:
    if not isinstance(cert, QuorumCert):
        raise TypeError("certificate must be a QuorumCert, not %s" % type(cert).__name__)
    return _CertHandle(cert)


def _cert_of(ptr: int) -> QuorumCert:
    header = _capi.CertHeader()
    vote = _capi.Vote()
    votes = []
    with calls() as c:
        c(lib.qor_cert_get_header, ptr, byref(header))
        for i in range(lib.qor_cert_vote_count(ptr)):
            c(lib.qor_cert_get_vote, ptr, i, byref(vote))
            n = vote.signature_len
            sig = ctypes.string_at(vote.signature, n) if n else b""
            votes.append(SignedVote(bytes(vote.node_id), vote.accept, sig))
    return QuorumCert(version=header.version, qc_type=header.qc_type, tier=header.tier,
                      position=_position_of(header.position), threshold=header.threshold,
                      votes=tuple(votes))


class KeyTable:
    """A committee's public keys by node ID: immutable once built, safe to share between
    threads. Made by from_compressed or from_secret_keys; close() (or the end of a with block)
    frees it, and a table collected unclosed is freed then. A closed table raises ValueError."""

    _handle: Handle

    def __init__(self) -> None:
        raise TypeError("a KeyTable is made by KeyTable.from_compressed or "
                        "KeyTable.from_secret_keys")

    @classmethod
    def _made_by(cls, fn: Any, node_ids: bytes, keys: bytes, count: int) -> KeyTable:
        ptr = c_void_p()
        call(fn, node_ids, keys, count, byref(ptr))
        table = cls.__new__(cls)
        table._handle = Handle(table, ptr.value or 0, lib.qor_key_table_free, "key table")
        return table

    @classmethod
    def from_compressed(cls, keys: Mapping[bytes, bytes] | Iterable[tuple[bytes, bytes]]
                        ) -> KeyTable:
        """From (node ID, compressed public key) pairs, or a mapping of them. Refuses a key that
        public_key_from_compressed_bytes refuses ("chain: public key of node NodeID-...: " and
        its refusal, with that refusal's class) and a node listed twice
        (ErrKeyTableDuplicateNode)."""
        nodes, pks = _pairs(keys, "public key", PUBLIC_KEY_SIZE)
        return cls._made_by(lib.qor_key_table_from_compressed, b"".join(nodes), b"".join(pks),
                            len(nodes))

    @classmethod
    def from_secret_keys(cls, keys: Mapping[bytes, bytes] | Iterable[tuple[bytes, bytes]]
                         ) -> KeyTable:
        """From (node ID, secret key) pairs: the public key of each. A secret key that does not
        decode gives no public key, refused as ErrKeyTableAbsentKey; a node listed twice is
        ErrKeyTableDuplicateNode."""
        nodes, sks = _pairs(keys, "secret key", SECRET_KEY_SIZE)
        return cls._made_by(lib.qor_key_table_from_secret_keys, b"".join(nodes), b"".join(sks),
                            len(nodes))

    def close(self) -> None:
        self._handle.close()

    @property
    def closed(self) -> bool:
        return self._handle.closed

    def __enter__(self) -> KeyTable:
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __repr__(self) -> str:
        return "<qor.KeyTable%s>" % (" closed" if self.closed else "")


def _pairs(keys: Any, what: str, size: int) -> tuple[list[bytes], list[bytes]]:
    items = keys.items() if isinstance(keys, Mapping) else keys
    nodes, values = [], []
    for node_id, key in items:
        nodes.append(_args.fixed(node_id, "node ID", NODE_ID_SIZE))
        values.append(_args.fixed(key, what, size))
    return nodes, values


def _table_handle(table: KeyTable) -> Handle:
    if not isinstance(table, KeyTable):
        raise TypeError("table must be a qor.KeyTable, not %s" % type(table).__name__)
    return table._handle


def verify_many(certs: Sequence[QuorumCert], table: KeyTable, *, epoch_height: int,
                required_threshold: int, accepted_tier: int,
                context: Context | None = None) -> list[errors.Error | None]:
    """Many certificates against one table and one policy, their work shared out over the
    threads of `context`: for each certificate, None when verify_for_policy would return, else
    the refusal it would raise."""
    height = _args.uint(epoch_height, "epoch_height", 64)
    required = _args.uint(required_threshold, "required_threshold", 32)
    tier = _args.uint(accepted_tier, "accepted_tier", 8)
    handles = [_cert_handle(c) for c in certs]
    n = len(handles)
    holders: list[_capi.ErrorHolder] = []
    entered: list[_CertHandle] = []
    try:
        ptrs = (c_void_p * n)()
        for i, h in enumerate(handles):
            ptrs[i] = h.__enter__()
            entered.append(h)
        errs = (c_void_p * n)()
        for i in range(n):
            holders.append(_capi.ErrorHolder())
            errs[i] = holders[i].ptr
        statuses = (c_int * n)()
        with _table_handle(table) as t, context_handle(context) as ctx:
            call(lib.qor_cert_verify_many, ptrs, n, t, height, required, tier, ctx, statuses,
                 errs)
        return [None if statuses[i] == _capi.OK else holders[i].error() for i in range(n)]
    finally:
        for holder in holders:
            holder.free()
        for h in entered:
            h.__exit__(None, None, None)


def vesk_quorum(n: int) -> int:
    """The smallest strict majority of n members: 1 when n <= 0, else n // 2 + 1."""
    return int(lib.qor_vesk_quorum(_args.sint(n, "n", 64)))


def vesk_signer_floor(n: int) -> int:
    """vesk_quorum(n) capped at three signers."""
    return int(lib.qor_vesk_signer_floor(_args.sint(n, "n", 64)))
