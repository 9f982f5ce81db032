"""Arguments checked before they reach the library: Python's own errors for a wrong type
(TypeError) and for a wrong length or an integer out of range (ValueError)."""

from __future__ import annotations

import operator
from typing import Any

def as_bytes(value: Any, name: str) -> bytes:
    if isinstance(value, bytes):
        return value
    if isinstance(value, (bytearray, memoryview)):
        return bytes(value)
    raise TypeError("%s must be bytes, not %s" % (name, type(value).__name__))


def fixed(value: Any, name: str, size: int) -> bytes:
    b = as_bytes(value, name)
    if len(b) != size:
        raise ValueError("%s must be %d bytes, not %d" % (name, size, len(b)))
    return b


def text(value: Any, name: str) -> bytes:
    """A text as the library takes it: a str as UTF-8 (lone surrogates from surrogateescape back
    to the bytes they stand for), or the bytes themselves."""
    if isinstance(value, str):
        return value.encode("utf-8", "surrogateescape")
    if isinstance(value, (bytes, bytearray, memoryview)):
        return bytes(value)
    raise TypeError("%s must be str or bytes, not %s" % (name, type(value).__name__))


def uint(value: Any, name: str, bits: int) -> int:
    v = operator.index(value)
    if not 0 <= v < 1 << bits:
        raise ValueError("%s must be in 0 .. 2**%d - 1, not %d" % (name, bits, v))
    return v


def sint(value: Any, name: str, bits: int) -> int:
    v = operator.index(value)
    if not -(1 << (bits - 1)) <= v < 1 << (bits - 1):
        raise ValueError("%s must be in -2**%d .. 2**%d - 1, not %d" % (name, bits - 1, bits - 1,
                                                                        v))
    return v


def boolean(value: Any, name: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError("%s must be a bool, not %s" % (name, type(value).__name__))
    return value
