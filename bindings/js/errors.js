// The library's refusals as exceptions: one class per status, all under QorError.
//
// A refusal carries the library's exact error text (e.message, e.text), the C interface's status
// (e.status) and the engine's name of the sentinel it is or wraps (e.sentinel, "" for a plain
// refusal). When an error wraps several sentinels, its class is that of the outermost layer that
// refused: a Base58 failure inside cb58 decoding is ErrBase58Decoding. Class names are the
// sentinels' names with a capital first letter (errShortNodeID is ErrShortNodeID); e.sentinel
// keeps the engine's spelling.

export class QorError extends Error {
  constructor(text, status, sentinel) {
    super(text);
    this.text = text;
    this.status = status;
    this.sentinel = sentinel;
  }
}
QorError.prototype.name = "QorError";

/** A failure of the C interface itself (a bad argument, a buffer too small, memory, an internal
 * failure). The package checks its arguments first, so this means something went wrong. */
export class InterfaceError extends QorError {}
InterfaceError.prototype.name = "InterfaceError";

/** A refusal that names no sentinel ("seed must be at least 32 bytes"). */
export class PlainError extends QorError {}
PlainError.prototype.name = "PlainError";

const classes = new Map([[5, PlainError]]);

function sentinel(status, name) {
  const cls = { [name]: class extends QorError {} }[name];
  cls.prototype.name = name;
  classes.set(status, cls);
  return cls;
}

// Certificates, their encoding and verification, the key table.
export const ErrQCNil = sentinel(100, "ErrQCNil");
export const ErrQCVersion = sentinel(101, "ErrQCVersion");
export const ErrQCType = sentinel(102, "ErrQCType");
export const ErrQCNoVotes = sentinel(103, "ErrQCNoVotes");
export const ErrQCThresholdZero = sentinel(104, "ErrQCThresholdZero");
export const ErrQCNotStrictlyIncreasing = sentinel(105, "ErrQCNotStrictlyIncreasing");
export const ErrQCBelowThreshold = sentinel(106, "ErrQCBelowThreshold");
export const ErrQCVoteNotAccept = sentinel(107, "ErrQCVoteNotAccept");
export const ErrQCSigInvalid = sentinel(108, "ErrQCSigInvalid");
export const ErrQCVerifierNil = sentinel(109, "ErrQCVerifierNil");
export const ErrQCUnknownTier = sentinel(110, "ErrQCUnknownTier");
export const ErrQCPolicyThresholdZero = sentinel(111, "ErrQCPolicyThresholdZero");
export const ErrQCBelowRequiredThreshold = sentinel(112, "ErrQCBelowRequiredThreshold");
export const ErrQCTierNotAccepted = sentinel(113, "ErrQCTierNotAccepted");
export const ErrQCTooLarge = sentinel(114, "ErrQCTooLarge");
export const ErrQCHeaderTruncated = sentinel(115, "ErrQCHeaderTruncated");
export const ErrQCVoteTruncated = sentinel(116, "ErrQCVoteTruncated");
export const ErrQCTrailingBytes = sentinel(117, "ErrQCTrailingBytes");
export const ErrQCAcceptByte = sentinel(118, "ErrQCAcceptByte");
export const ErrQCSignatureLength = sentinel(119, "ErrQCSignatureLength");
export const ErrKeyTableDuplicateNode = sentinel(120, "ErrKeyTableDuplicateNode");
export const ErrKeyTableAbsentKey = sentinel(121, "ErrKeyTableAbsentKey");

// Chain security and bridge profiles.
export const ErrProfileNil = sentinel(200, "ErrProfileNil");
export const ErrProfileFieldUnset = sentinel(201, "ErrProfileFieldUnset");
export const ErrProfileFieldInvalid = sentinel(202, "ErrProfileFieldInvalid");
export const ErrProfileFieldUnknown = sentinel(203, "ErrProfileFieldUnknown");
export const ErrBridgeProfileNil = sentinel(204, "ErrBridgeProfileNil");
export const ErrBridgeProfileFieldUnset = sentinel(205, "ErrBridgeProfileFieldUnset");
export const ErrBridgeProfileFieldInvalid = sentinel(206, "ErrBridgeProfileFieldInvalid");
export const ErrBridgeProfileFieldUnknown = sentinel(207, "ErrBridgeProfileFieldUnknown");
export const ErrBridgeProfileClassicalUnderStrict = sentinel(
  208,
  "ErrBridgeProfileClassicalUnderStrict",
);

// BLS keys and signatures.
export const ErrFailedSecretKeyDeserialize = sentinel(300, "ErrFailedSecretKeyDeserialize");
export const ErrFailedSignatureDecompress = sentinel(301, "ErrFailedSignatureDecompress");
export const ErrInvalidSignature = sentinel(302, "ErrInvalidSignature");
export const ErrPublicKeyLength = sentinel(303, "ErrPublicKeyLength");
export const ErrPublicKeyEncoding = sentinel(304, "ErrPublicKeyEncoding");
export const ErrPublicKeyNotOnCurve = sentinel(305, "ErrPublicKeyNotOnCurve");
export const ErrPublicKeyInfinity = sentinel(306, "ErrPublicKeyInfinity");
export const ErrPublicKeyNotInGroup = sentinel(307, "ErrPublicKeyNotInGroup");

// Identifiers, cb58 and hex.
export const ErrShortNodeID = sentinel(400, "ErrShortNodeID");
export const ErrMissingQuotes = sentinel(401, "ErrMissingQuotes");
export const ErrMissingPrefix = sentinel(402, "ErrMissingPrefix");
export const ErrBase58Decoding = sentinel(403, "ErrBase58Decoding");
export const ErrBase58ZeroLength = sentinel(404, "ErrBase58ZeroLength");
export const ErrBase58HighBit = sentinel(405, "ErrBase58HighBit");
export const ErrBase58InvalidDigit = sentinel(406, "ErrBase58InvalidDigit");
export const ErrBase58Overflow = sentinel(407, "ErrBase58Overflow");
export const ErrMissingChecksum = sentinel(408, "ErrMissingChecksum");
export const ErrBadChecksum = sentinel(409, "ErrBadChecksum");
export const ErrEncodingOverFlow = sentinel(410, "ErrEncodingOverFlow");
export const ErrInvalidHashLen = sentinel(411, "ErrInvalidHashLen");
export const ErrInvalidHex = sentinel(412, "ErrInvalidHex");

/** The exception for `status` with its text and sentinel name. The default export, which
 * qor.js's `export *` leaves out: the package's own, not part of its interface. */
export default function errorOf(status, text, sentinel) {
  const cls = classes.get(status) ?? InterfaceError;
  return new cls(text, status, sentinel);
}
