"""The library's refusals as exceptions: one class per sentinel error, all under qor.Error.

A refusal carries the library's exact error text (str(e), e.text), the status code of the C
interface (e.status) and the engine's name of the sentinel it is or wraps (e.sentinel, "" for a
plain refusal). When an error wraps several sentinels, its class is that of the outermost layer
that refused: a Base58 failure inside cb58 decoding is ErrBase58Decoding. Class names are the
sentinels' names with a capital first letter (errShortNodeID is ErrShortNodeID); e.sentinel keeps
the engine's spelling. Callers classify refusals by class, never by text.

The refusals of bytes or text that cannot be decoded or encoded (a truncated certificate, a
public key off the curve, a bad cb58 checksum, invalid hex) are also ValueErrors, as
binascii.Error is. A failure of the C interface itself is an InterfaceError, one class per status;
the library running out of memory is also a MemoryError.
"""

__all__ = [
    "Error", "InterfaceError", "BadArgumentError", "BufferTooSmallError", "OutOfMemoryError",
    "InternalError", "PlainError", "SENTINELS", "INTERFACE_ERRORS",
    "ErrQCNil", "ErrQCVersion", "ErrQCType", "ErrQCNoVotes", "ErrQCThresholdZero",
    "ErrQCNotStrictlyIncreasing", "ErrQCBelowThreshold", "ErrQCVoteNotAccept", "ErrQCSigInvalid",
    "ErrQCVerifierNil", "ErrQCUnknownTier", "ErrQCPolicyThresholdZero",
    "ErrQCBelowRequiredThreshold", "ErrQCTierNotAccepted", "ErrQCTooLarge", "ErrQCHeaderTruncated",
    "ErrQCVoteTruncated", "ErrQCTrailingBytes", "ErrQCAcceptByte", "ErrQCSignatureLength",
    "ErrKeyTableDuplicateNode", "ErrKeyTableAbsentKey", "ErrProfileNil", "ErrProfileFieldUnset",
    "ErrProfileFieldInvalid", "ErrProfileFieldUnknown", "ErrBridgeProfileNil",
    "ErrBridgeProfileFieldUnset", "ErrBridgeProfileFieldInvalid", "ErrBridgeProfileFieldUnknown",
    "ErrBridgeProfileClassicalUnderStrict", "ErrFailedSecretKeyDeserialize",
    "ErrFailedSignatureDecompress", "ErrInvalidSignature", "ErrPublicKeyLength",
    "ErrPublicKeyEncoding", "ErrPublicKeyNotOnCurve", "ErrPublicKeyInfinity",
    "ErrPublicKeyNotInGroup", "ErrShortNodeID", "ErrMissingQuotes", "ErrMissingPrefix",
    "ErrBase58Decoding", "ErrBase58ZeroLength", "ErrBase58HighBit", "ErrBase58InvalidDigit",
    "ErrBase58Overflow", "ErrMissingChecksum", "ErrBadChecksum", "ErrEncodingOverFlow",
    "ErrInvalidHashLen", "ErrInvalidHex",
]


class Error(Exception):
    """A refusal of the library: its exact text, its status and its sentinel's name."""

    status: int = -1

    def __init__(self, text: str, status: int, sentinel: str) -> None:
        super().__init__(text, status, sentinel)
        self.text = text
        self.status = status
        self.sentinel = sentinel

    def __str__(self) -> str:
        return self.text

    def __repr__(self) -> str:
        return "%s(%r)" % (type(self).__name__, self.text)


class InterfaceError(Error):
    """A failure of the C interface itself rather than a refusal of the engine: one of the four
    classes below, by its status. The binding checks its arguments and sizes its buffers, so
    only OutOfMemoryError is expected, when the library's memory runs out."""


class BadArgumentError(InterfaceError, ValueError):
    """The C interface refused an argument (a NULL pointer, an unknown selector, a size that
    overflows); the text names it."""

    status = 1


class BufferTooSmallError(InterfaceError):
    """A buffer given to the C interface was too small for its result."""

    status = 2


class OutOfMemoryError(InterfaceError, MemoryError):
    """The library ran out of memory."""

    status = 3


class InternalError(InterfaceError):
    """A failure the library does not expect; the text says what."""

    status = 4


class PlainError(Error):
    """A refusal that names no sentinel ("seed must be at least 32 bytes")."""

    status = 5


# Certificates, their encoding and verification, the key table.
class ErrQCNil(Error): status = 100
class ErrQCVersion(Error): status = 101
class ErrQCType(Error): status = 102
class ErrQCNoVotes(Error): status = 103
class ErrQCThresholdZero(Error): status = 104
class ErrQCNotStrictlyIncreasing(Error): status = 105
class ErrQCBelowThreshold(Error): status = 106
class ErrQCVoteNotAccept(Error): status = 107
class ErrQCSigInvalid(Error): status = 108
class ErrQCVerifierNil(Error): status = 109
class ErrQCUnknownTier(Error): status = 110
class ErrQCPolicyThresholdZero(Error): status = 111
class ErrQCBelowRequiredThreshold(Error): status = 112
class ErrQCTierNotAccepted(Error): status = 113
class ErrQCTooLarge(Error, ValueError): status = 114
class ErrQCHeaderTruncated(Error, ValueError): status = 115
class ErrQCVoteTruncated(Error, ValueError): status = 116
class ErrQCTrailingBytes(Error, ValueError): status = 117
class ErrQCAcceptByte(Error, ValueError): status = 118
class ErrQCSignatureLength(Error, ValueError): status = 119
class ErrKeyTableDuplicateNode(Error): status = 120
class ErrKeyTableAbsentKey(Error): status = 121

# Chain security and bridge profiles.
class ErrProfileNil(Error): status = 200
class ErrProfileFieldUnset(Error): status = 201
class ErrProfileFieldInvalid(Error): status = 202
class ErrProfileFieldUnknown(Error): status = 203
class ErrBridgeProfileNil(Error): status = 204
class ErrBridgeProfileFieldUnset(Error): status = 205
class ErrBridgeProfileFieldInvalid(Error): status = 206
class ErrBridgeProfileFieldUnknown(Error): status = 207
class ErrBridgeProfileClassicalUnderStrict(Error): status = 208

# BLS keys and signatures.
class ErrFailedSecretKeyDeserialize(Error, ValueError): status = 300
class ErrFailedSignatureDecompress(Error, ValueError): status = 301
class ErrInvalidSignature(Error, ValueError): status = 302
class ErrPublicKeyLength(Error, ValueError): status = 303
class ErrPublicKeyEncoding(Error, ValueError): status = 304
class ErrPublicKeyNotOnCurve(Error, ValueError): status = 305
class ErrPublicKeyInfinity(Error, ValueError): status = 306
class ErrPublicKeyNotInGroup(Error, ValueError): status = 307

# Identifiers, cb58 and hex.
class ErrShortNodeID(Error, ValueError): status = 400
class ErrMissingQuotes(Error, ValueError): status = 401
class ErrMissingPrefix(Error, ValueError): status = 402
class ErrBase58Decoding(Error, ValueError): status = 403
class ErrBase58ZeroLength(Error, ValueError): status = 404
class ErrBase58HighBit(Error, ValueError): status = 405
class ErrBase58InvalidDigit(Error, ValueError): status = 406
class ErrBase58Overflow(Error, ValueError): status = 407
class ErrMissingChecksum(Error, ValueError): status = 408
class ErrBadChecksum(Error, ValueError): status = 409
class ErrEncodingOverFlow(Error, ValueError): status = 410
class ErrInvalidHashLen(Error, ValueError): status = 411
class ErrInvalidHex(Error, ValueError): status = 412


SENTINELS: dict[int, type[Error]] = {
    cls.status: cls for cls in Error.__subclasses__() if cls.__name__.startswith("Err")
}
"""The class of each status that stands for a sentinel."""

INTERFACE_ERRORS: dict[int, type[InterfaceError]] = {
    cls.status: cls for cls in InterfaceError.__subclasses__()
}
"""The class of each status of the C interface itself (1 to 4)."""
