#!/usr/bin/env python3
"""A pellar-diff wrapper written from the engine's rules alone, Python 3 standard library only.

It implements the threshold functions, the canonical vote message, cb58 and the node ID text
forms; pellar-diff lists every other operation as skipped. Run it as
    pellar-diff -wrapper 'python3 examples/wrapper-python/wrapper.py'
The protocol is docs/diff.md: one JSON request a line on standard input, one reply a line on
standard output, in order, each with its request's id.
"""

import hashlib
import json
import math
import sys

# ---- Threshold arithmetic: exact integers, and one IEEE-754 product for alpha ----------------


def two_thirds_stake_floor(total):
    q, r = divmod(total, 3)
    return 2 * q + (2 * r) // 3


def equal_stake_supermajority(n):
    return 1 if n <= 0 else two_thirds_stake_floor(n) + 1


def vesk_quorum(n):
    return 1 if n <= 0 else n // 2 + 1


def alpha_for_k(k):
    # float(k) rounds to the nearest double, 0.69 is the double nearest 0.69 (just below it).
    return int(math.ceil(float(k) * 0.69))


# ---- The canonical vote message: 226 bytes, big-endian ----------------------------------------

POSITION_IDS = ("chain_id", "block_id", "parent_id", "canonical_id", "parent_canonical_id",
                "execution_state_root", "payload_root", "validator_set_root")


def vote_message(inp):
    ids = {k: bytes.fromhex(inp[k]) for k in POSITION_IDS}
    empty = bytes(32)
    canonical = ids["canonical_id"] if ids["canonical_id"] != empty else ids["block_id"]
    parent = (ids["parent_canonical_id"] if ids["parent_canonical_id"] != empty
              else ids["parent_id"])
    message = (b"QOR/chain/vote/v2\x00" + (3).to_bytes(2, "big") + b"\x01" + ids["chain_id"] +
               int(inp["height"]).to_bytes(8, "big") + inp["round"].to_bytes(4, "big") +
               canonical + parent + ids["execution_state_root"] + ids["payload_root"] +
               ids["validator_set_root"] + (b"\x01" if inp["accept"] else b"\x00"))
    assert len(message) == 226
    return message


# ---- cb58: Base58 (Bitcoin alphabet) of the payload and the last 4 bytes of its SHA-256 -------

ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


class Refusal(Exception):
    """An error text and the name of the sentinel it is or wraps ("" for none)."""

    def __init__(self, text, sentinel):
        super().__init__(text)
        self.text, self.sentinel = text, sentinel


def base58_encode(data):
    zeros = len(data) - len(data.lstrip(b"\x00"))
    number = int.from_bytes(data, "big")
    digits = ""
    while number > 0:
        number, d = divmod(number, 58)
        digits = ALPHABET[d] + digits
    return "1" * zeros + digits


def quote_rune(c):
    """One ASCII character as a single-quoted literal, as Go's %q prints a rune."""
    escapes = {"\a": "\\a", "\b": "\\b", "\f": "\\f", "\n": "\\n", "\r": "\\r", "\t": "\\t",
               "\v": "\\v", "\\": "\\\\", "'": "\\'"}
    if c in escapes:
        return "'" + escapes[c] + "'"
    if ord(c) < 0x20 or ord(c) == 0x7f:
        return "'\\x%02x'" % ord(c)
    return "'" + c + "'"


def base58_decode(text):
    def refuse(reason):
        return Refusal("base58 decoding error: " + reason, "ErrBase58Decoding")

    if text == "":
        raise refuse("zero length string")
    number = 0
    for byte in text.encode("utf-8"):
        if byte > 127:
            raise refuse("High-bit set on invalid digit")
        c = chr(byte)
        if c not in ALPHABET:
            raise refuse("Invalid base58 digit (%s)" % quote_rune(c))
        number = number * 58 + ALPHABET.index(c)
    zeros = len(text) - len(text.lstrip("1"))
    body = number.to_bytes((number.bit_length() + 7) // 8, "big") if number else b""
    return b"\x00" * zeros + body


def checksum(payload):
    return hashlib.sha256(payload).digest()[-4:]


def cb58_encode(payload):
    return base58_encode(payload + checksum(payload))


def cb58_decode(text):
    raw = base58_decode(text)
    if len(raw) < 4:
        raise Refusal("input string is smaller than the checksum size", "ErrMissingChecksum")
    payload, check = raw[:-4], raw[-4:]
    if check != checksum(payload):
        raise Refusal("invalid input checksum", "ErrBadChecksum")
    return payload


# ---- Node IDs: "NodeID-" and the cb58 text of 20 bytes ----------------------------------------


def node_id_string(node):
    return "NodeID-" + cb58_encode(node)


def node_id_from_string(text):
    if not text.startswith("NodeID-"):
        raise Refusal("ID: %s is missing the prefix: NodeID-" % text, "ErrMissingPrefix")
    payload = cb58_decode(text[len("NodeID-"):])
    if len(payload) != 20:
        raise Refusal("invalid hash length: expected 20 bytes but got %d" % len(payload),
                      "ErrInvalidHashLen")
    return payload


# ---- The operations and the protocol ------------------------------------------------------------

OPERATIONS = {
    "two_thirds_stake_floor":
        lambda i: {"two_thirds_floor": str(two_thirds_stake_floor(int(i["total"])))},
    "half_stake_floor": lambda i: {"half_floor": str(int(i["total"]) >> 1)},
    "equal_stake_supermajority_threshold":
        lambda i: {"equal_stake_supermajority": str(equal_stake_supermajority(int(i["n"])))},
    "vesk_quorum": lambda i: {"vesk_quorum": str(vesk_quorum(int(i["n"])))},
    "vesk_signer_floor": lambda i: {"vesk_signer_floor": str(min(vesk_quorum(int(i["n"])), 3))},
    "alpha_for_k": lambda i: {"alpha_for_k": str(alpha_for_k(int(i["n"])))},
    "vote_message": lambda i: {"message": vote_message(i).hex()},
    "cb58_encode": lambda i: {"text": cb58_encode(bytes.fromhex(i["bytes"]))},
    "cb58_decode": lambda i: {"bytes": cb58_decode(i["text"]).hex()},
    "node_id_string": lambda i: {
        "text": node_id_string(bytes.fromhex(i["node_id"])),
        "json": '"' + node_id_string(bytes.fromhex(i["node_id"])) + '"',
    },
    "node_id_from_string": lambda i: {"node_id": node_id_from_string(i["text"]).hex()},
}


def answer(request):
    if request["op"] == "operations":
        return {"id": 0, "ops": sorted(OPERATIONS)}
    try:
        return {"id": request["id"], "out": OPERATIONS[request["op"]](request["in"])}
    except Refusal as r:
        return {"id": request["id"], "error": r.text, "sentinel": r.sentinel}


def main():
    for line in sys.stdin:
        sys.stdout.write(json.dumps(answer(json.loads(line)), separators=(",", ":")) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
