"""Node IDs and ShortIDs (20 bytes each), their text and JSON forms, cb58 and hex decoding.

Texts come in as str (sent to the library as UTF-8) or as bytes, and go out as str.
"""

from __future__ import annotations

import ctypes
from ctypes import byref, c_size_t

from . import _args
from ._capi import NODE_ID_JSON_SIZE, NODE_ID_SIZE, NODE_ID_STRING_SIZE, call, call_sized, lib

NODE_ID_PREFIX = "NodeID-"


def _text(out: ctypes.Array[ctypes.c_char], length: c_size_t) -> str:
    return out.raw[:length.value].decode("utf-8", "surrogateescape")


def node_id_string(node_id: bytes) -> str:
    """"NodeID-" and the cb58 text of the node ID (its String form)."""
    node_id = _args.fixed(node_id, "node_id", NODE_ID_SIZE)
    out, length = ctypes.create_string_buffer(NODE_ID_STRING_SIZE), c_size_t()
    call(lib.qor_node_id_string, node_id, out, byref(length))
    return _text(out, length)


def node_id_json(node_id: bytes) -> str:
    """The node ID's JSON form (MarshalJSON): its text form in double quotes."""
    node_id = _args.fixed(node_id, "node_id", NODE_ID_SIZE)
    out, length = ctypes.create_string_buffer(NODE_ID_JSON_SIZE), c_size_t()
    call(lib.qor_node_id_json, node_id, out, byref(length))
    return _text(out, length)


def node_id_from_string(text: str | bytes) -> bytes:
    """The node ID whose text form is `text`."""
    raw = _args.text(text, "text")
    out = ctypes.create_string_buffer(NODE_ID_SIZE)
    call(lib.qor_node_id_from_string, raw, len(raw), out)
    return out.raw


def node_id_unmarshal_json(json: str | bytes, target: bytes = bytes(NODE_ID_SIZE)) -> bytes:
    """The node ID that UnmarshalJSON of `json` leaves in a node ID holding `target`: `target`
    itself for "null". Refusals: errShortNodeID (9 bytes or fewer), errMissingQuotes (not in
    double quotes) and those of node_id_from_string."""
    raw = _args.text(json, "json")
    node = ctypes.create_string_buffer(_args.fixed(target, "target", NODE_ID_SIZE), NODE_ID_SIZE)
    call(lib.qor_node_id_unmarshal_json, raw, len(raw), node)
    return node.raw


def short_id_from_string(text: str | bytes) -> bytes:
    """The ShortID whose cb58 text is `text`."""
    raw = _args.text(text, "text")
    out = ctypes.create_string_buffer(NODE_ID_SIZE)
    call(lib.qor_short_id_from_string, raw, len(raw), out)
    return out.raw


def short_id_from_prefixed_string(text: str | bytes, prefix: str | bytes) -> bytes:
    """The ShortID of what follows `prefix` in `text` (ErrMissingPrefix without it)."""
    raw = _args.text(text, "text")
    pre = _args.text(prefix, "prefix")
    out = ctypes.create_string_buffer(NODE_ID_SIZE)
    call(lib.qor_short_id_from_prefixed_string, raw, len(raw), pre, len(pre), out)
    return out.raw


def to_short_id(data: bytes) -> bytes:
    """`data` as a ShortID; a length other than 20 is ErrInvalidHashLen."""
    data = _args.as_bytes(data, "data")
    out = ctypes.create_string_buffer(NODE_ID_SIZE)
    call(lib.qor_to_short_id, data, len(data), out)
    return out.raw


def cb58_encode(data: bytes) -> str:
    """The cb58 text of `data`: Base58 of the bytes and the last 4 bytes of their SHA-256."""
    data = _args.as_bytes(data, "data")
    raw = call_sized(lib.qor_cb58_encode, data, len(data), capacity=2 * len(data) + 8)
    return raw.decode("ascii")


def cb58_decode(text: str | bytes) -> bytes:
    """The payload of the cb58 text `text`."""
    raw = _args.text(text, "text")
    return call_sized(lib.qor_cb58_decode, raw, len(raw), capacity=len(raw))


def hex_decode(text: str | bytes) -> bytes:
    """The bytes of the hex text `text` (upper- or lower-case digits); ErrInvalidHex for an odd
    length or another character."""
    raw = _args.text(text, "text")
    return call_sized(lib.qor_hex_decode, raw, len(raw), capacity=len(raw) // 2)
