"""BLS12-381 keys and signatures, as bytes: a secret key is its 32-byte big-endian scalar, a
public key the 48-byte compressed G1 point, a signature the 96-byte compressed G2 point.

A secret key's bytes belong to the caller, who should drop them when done (the library wipes its
own copies). Verification answers a verdict, never a refusal: bytes that do not decode as a key
or a signature (a wrong length included) never verify.
"""

from __future__ import annotations

import ctypes
from collections.abc import Sequence
from ctypes import byref, c_bool, c_size_t, c_void_p
from typing import Any

from . import _args
from ._capi import PUBLIC_KEY_SIZE, SECRET_KEY_SIZE, SIGNATURE_SIZE, call, lib
from ._handle import ABSENT, Handle, _Absent


class Context:
    """Threads for verification work: `threads` threads a call may use, the calling thread
    among them, so threads - 1 are started (none for 0 or 1). Several Python threads may pass
    one context at once; their calls take its threads in turn. close() (or the end of a with
    block) stops the threads; a context that is collected unclosed is closed then.
    """

    def __init__(self, threads: int) -> None:
        n = _args.uint(threads, "threads", 32)
        ptr = c_void_p()
        call(lib.qor_context_new, n, byref(ptr))
        self._handle = Handle(self, ptr.value or 0, lib.qor_context_free, "context")
        self.threads = n

    def close(self) -> None:
        self._handle.close()

    @property
    def closed(self) -> bool:
        return self._handle.closed

    def __enter__(self) -> Context:
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __repr__(self) -> str:
        return "Context(threads=%d%s)" % (self.threads, ", closed" if self.closed else "")


def context_handle(context: Context | None) -> Handle | _Absent:
    """What `with` takes to hold the context's pointer during a call: NULL for None (the
    calling thread only)."""
    if context is None:
        return ABSENT
    if not isinstance(context, Context):
        raise TypeError("context must be a qor.Context or None, not %s" % type(context).__name__)
    return context._handle


def _buffer(size: int) -> ctypes.Array[ctypes.c_char]:
    return ctypes.create_string_buffer(size)


def secret_key_from_seed(seed: bytes) -> bytes:
    """The secret key KeyGen derives from `seed` (at least 32 bytes; PlainError otherwise)."""
    seed = _args.as_bytes(seed, "seed")
    out = _buffer(SECRET_KEY_SIZE)
    call(lib.qor_secret_key_from_seed, seed, len(seed), out)
    return out.raw


def secret_key_from_bytes(data: bytes) -> bytes:
    """`data` checked as a secret key: 32 bytes holding a value in 1 .. r-1, else
    ErrFailedSecretKeyDeserialize."""
    data = _args.as_bytes(data, "data")
    out = _buffer(SECRET_KEY_SIZE)
    call(lib.qor_secret_key_from_bytes, data, len(data), out)
    return out.raw


def _secret_key(sk: Any) -> bytes:
    """`sk` when it has a secret key's length; otherwise the refusal of secret_key_from_bytes,
    which checks every value it is given."""
    raw = _args.as_bytes(sk, "sk")
    if len(raw) != SECRET_KEY_SIZE:
        secret_key_from_bytes(raw)
    return raw


def public_from_secret_key(sk: bytes) -> bytes:
    """The public key of the secret key `sk`, refused as by secret_key_from_bytes."""
    sk = _secret_key(sk)
    out = _buffer(PUBLIC_KEY_SIZE)
    call(lib.qor_public_key_from_secret_key, sk, out)
    return out.raw


def sign(sk: bytes, message: bytes) -> bytes:
    """The signature of `message` under the secret key `sk`, refused as by
    secret_key_from_bytes."""
    sk = _secret_key(sk)
    message = _args.as_bytes(message, "message")
    out = _buffer(SIGNATURE_SIZE)
    call(lib.qor_sign, sk, message, len(message), out)
    return out.raw


def verify(pk: bytes, sig: bytes, message: bytes) -> bool:
    """True exactly when `sig` is a signature of `message` under `pk`. False too when either
    does not decode (a wrong length included), for an infinity key and the infinity signature."""
    pk = _args.as_bytes(pk, "pk")
    sig = _args.as_bytes(sig, "sig")
    message = _args.as_bytes(message, "message")
    if len(pk) != PUBLIC_KEY_SIZE or len(sig) != SIGNATURE_SIZE:
        return False
    valid = c_bool()
    call(lib.qor_verify, pk, sig, message, len(message), byref(valid))
    return valid.value


def public_key_from_compressed_bytes(data: bytes) -> bytes:
    """`data` checked as a public key usable for verification; refusals in the order checked:
    ErrPublicKeyLength, ErrPublicKeyEncoding, ErrPublicKeyNotOnCurve, ErrPublicKeyInfinity,
    ErrPublicKeyNotInGroup."""
    data = _args.as_bytes(data, "data")
    out = _buffer(PUBLIC_KEY_SIZE)
    call(lib.qor_public_key_from_bytes, data, len(data), out)
    return out.raw


def signature_from_bytes(data: bytes) -> bytes:
    """`data` checked as a signature: 96 bytes that decompress (else
    ErrFailedSignatureDecompress) to a point of the order-r subgroup (else ErrInvalidSignature).
    The point at infinity decodes."""
    data = _args.as_bytes(data, "data")
    out = _buffer(SIGNATURE_SIZE)
    call(lib.qor_signature_from_bytes, data, len(data), out)
    return out.raw


def first_invalid_signature(message: bytes, public_keys: Sequence[bytes],
                            signatures: Sequence[bytes],
                            context: Context | None = None) -> int | None:
    """The index of the first entry (public_keys[i], signatures[i]) over `message` for which
    verify() would answer False, or None when all verify. One batch check with fresh random
    weights, on the threads of `context` (None: the calling thread only)."""
    message = _args.as_bytes(message, "message")
    pks = [_args.as_bytes(pk, "public key") for pk in public_keys]
    sigs = [_args.as_bytes(sig, "signature") for sig in signatures]
    if len(pks) != len(sigs):
        raise ValueError("%d public keys and %d signatures: a batch pairs them one to one" %
                         (len(pks), len(sigs)))
    # An entry of the wrong length does not decode, so it is invalid where it stands: the batch
    # before it decides whether an earlier one is.
    count = next((i for i, (pk, sig) in enumerate(zip(pks, sigs))
                  if len(pk) != PUBLIC_KEY_SIZE or len(sig) != SIGNATURE_SIZE), len(pks))
    first = c_size_t()
    with context_handle(context) as ctx:
        call(lib.qor_batch_verify, message, len(message), b"".join(pks[:count]),
             b"".join(sigs[:count]), count, ctx, byref(first))
    return None if first.value == len(pks) else first.value
