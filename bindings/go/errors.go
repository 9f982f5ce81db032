package qor

/*
#include "qor_cgo.h"
*/
import "C"

import (
	"errors"
	"fmt"
)

// A Sentinel is one of the library's named errors. Every refusal the library gives is a *Error
// that wraps the Sentinel it is or wraps (none for a plain refusal such as the seed length), so
// errors.Is(err, qor.ErrQCBelowThreshold) asks what was refused. Sentinels are compared by
// identity; their text is the library's.
type Sentinel struct {
	name   string
	text   string
	status C.qor_status
}

// Error is the sentinel's own text ("chain: quorum cert has no votes").
func (s *Sentinel) Error() string { return s.text }

// Name is the engine's name of the sentinel ("ErrQCNoVotes", "errShortNodeID"); "" for
// ErrBadArgument, ErrBufferTooSmall, ErrOutOfMemory and ErrInternal, which are the C interface's
// own.
func (s *Sentinel) Name() string { return s.name }

// Error is a refusal of the library: its exact text, and the sentinel the refusal is or wraps.
type Error struct {
	// Text is the library's error text, as the engine writes it.
	Text string
	// Sentinel is the sentinel the error is or wraps, the outermost when it wraps two (a cb58
	// text that is no Base58 is ErrBase58Decoding); nil for a plain refusal.
	Sentinel *Sentinel
}

func (e *Error) Error() string { return e.Text }

// Unwrap gives the sentinel, so that errors.Is(err, qor.ErrQCNoVotes) works.
func (e *Error) Unwrap() error {
	if e.Sentinel == nil {
		return nil
	}
	return e.Sentinel
}

// ErrClosed is returned by every use of a KeyTable or Workers after its Close, the second Close
// included.
var ErrClosed = errors.New("qor: use of a closed handle")

func sentinel(name string, status C.qor_status, text string) *Sentinel {
	return &Sentinel{name: name, text: text, status: status}
}

// The C interface's own failures: an argument the library refuses before any rule of the engine
// (an unknown built-in profile), a buffer too small for a result, memory exhausted, and a failure
// the library does not expect.
var (
	ErrBadArgument    = sentinel("", C.QOR_ERR_BAD_ARGUMENT, "qor: bad argument")
	ErrBufferTooSmall = sentinel("", C.QOR_ERR_BUFFER_TOO_SMALL, "qor: buffer too small")
	ErrOutOfMemory    = sentinel("", C.QOR_ERR_OUT_OF_MEMORY, "qor: out of memory")
	ErrInternal       = sentinel("", C.QOR_ERR_INTERNAL, "qor: internal failure")
)

// Certificates, their encoding and verification, the key table.
var (
	ErrQCNil                    = sentinel("ErrQCNil", C.QOR_ERR_QC_NIL, "chain: nil quorum cert")
	ErrQCVersion                = sentinel("ErrQCVersion", C.QOR_ERR_QC_VERSION, "chain: quorum cert version mismatch")
	ErrQCType                   = sentinel("ErrQCType", C.QOR_ERR_QC_TYPE, "chain: quorum cert type mismatch")
	ErrQCNoVotes                = sentinel("ErrQCNoVotes", C.QOR_ERR_QC_NO_VOTES, "chain: quorum cert has no votes")
	ErrQCThresholdZero          = sentinel("ErrQCThresholdZero", C.QOR_ERR_QC_THRESHOLD_ZERO, "chain: quorum cert threshold (alpha) is zero")
	ErrQCNotStrictlyIncreasing  = sentinel("ErrQCNotStrictlyIncreasing", C.QOR_ERR_QC_NOT_STRICTLY_INCREASING, "chain: cert voters are not strictly increasing (duplicate or unsorted node id)")
	ErrQCBelowThreshold         = sentinel("ErrQCBelowThreshold", C.QOR_ERR_QC_BELOW_THRESHOLD, "chain: distinct accept votes below quorum threshold (alpha)")
	ErrQCVoteNotAccept          = sentinel("ErrQCVoteNotAccept", C.QOR_ERR_QC_VOTE_NOT_ACCEPT, "chain: cert carries a non-accept vote")
	ErrQCSigInvalid             = sentinel("ErrQCSigInvalid", C.QOR_ERR_QC_SIG_INVALID, "chain: cert vote signature failed verification")
	ErrQCVerifierNil            = sentinel("ErrQCVerifierNil", C.QOR_ERR_QC_VERIFIER_NIL, "chain: vote verifier is nil; cannot verify a cert's signatures \u2014 fail closed")
	ErrQCUnknownTier            = sentinel("ErrQCUnknownTier", C.QOR_ERR_QC_UNKNOWN_TIER, "chain: quorum cert finality tier is not Vesk or Orrin (a cert attests exactly one of the two accept/export tiers)")
	ErrQCPolicyThresholdZero    = sentinel("ErrQCPolicyThresholdZero", C.QOR_ERR_QC_POLICY_THRESHOLD_ZERO, "chain: required quorum threshold is zero")
	ErrQCBelowRequiredThreshold = sentinel("ErrQCBelowRequiredThreshold", C.QOR_ERR_QC_BELOW_REQUIRED_THRESHOLD, "chain: distinct accept votes below the required quorum threshold")
	ErrQCTierNotAccepted        = sentinel("ErrQCTierNotAccepted", C.QOR_ERR_QC_TIER_NOT_ACCEPTED, "chain: quorum cert finality tier is not the accepted tier")
	ErrQCTooLarge               = sentinel("ErrQCTooLarge", C.QOR_ERR_QC_TOO_LARGE, "chain: quorum cert too large to encode")
	ErrQCHeaderTruncated        = sentinel("ErrQCHeaderTruncated", C.QOR_ERR_QC_HEADER_TRUNCATED, "chain: quorum cert encoding shorter than its 280-byte header")
	ErrQCVoteTruncated          = sentinel("ErrQCVoteTruncated", C.QOR_ERR_QC_VOTE_TRUNCATED, "chain: quorum cert vote record truncated")
	ErrQCTrailingBytes          = sentinel("ErrQCTrailingBytes", C.QOR_ERR_QC_TRAILING_BYTES, "chain: quorum cert encoding has bytes after its last vote")
	ErrQCAcceptByte             = sentinel("ErrQCAcceptByte", C.QOR_ERR_QC_ACCEPT_BYTE, "chain: quorum cert vote accept byte is neither 0 nor 1")
	ErrQCSignatureLength        = sentinel("ErrQCSignatureLength", C.QOR_ERR_QC_SIGNATURE_LENGTH, "chain: quorum cert vote signature length beyond the remaining bytes")
	ErrKeyTableDuplicateNode    = sentinel("ErrKeyTableDuplicateNode", C.QOR_ERR_KEY_TABLE_DUPLICATE_NODE, "chain: key table lists a node twice")
	ErrKeyTableAbsentKey        = sentinel("ErrKeyTableAbsentKey", C.QOR_ERR_KEY_TABLE_ABSENT_KEY, "chain: key table entry has no public key")
)

// Chain security and bridge profiles.
var (
	ErrProfileNil                        = sentinel("ErrProfileNil", C.QOR_ERR_PROFILE_NIL, "ChainSecurityProfile: nil profile")
	ErrProfileFieldUnset                 = sentinel("ErrProfileFieldUnset", C.QOR_ERR_PROFILE_FIELD_UNSET, "ChainSecurityProfile: required field unset")
	ErrProfileFieldInvalid               = sentinel("ErrProfileFieldInvalid", C.QOR_ERR_PROFILE_FIELD_INVALID, "ChainSecurityProfile: field has invalid value")
	ErrProfileFieldUnknown               = sentinel("ErrProfileFieldUnknown", C.QOR_ERR_PROFILE_FIELD_UNKNOWN, "ChainSecurityProfile: field has unknown enum value")
	ErrBridgeProfileNil                  = sentinel("ErrBridgeProfileNil", C.QOR_ERR_BRIDGE_PROFILE_NIL, "BridgeProfile: nil profile")
	ErrBridgeProfileFieldUnset           = sentinel("ErrBridgeProfileFieldUnset", C.QOR_ERR_BRIDGE_PROFILE_FIELD_UNSET, "BridgeProfile: required field unset")
	ErrBridgeProfileFieldInvalid         = sentinel("ErrBridgeProfileFieldInvalid", C.QOR_ERR_BRIDGE_PROFILE_FIELD_INVALID, "BridgeProfile: field has invalid value")
	ErrBridgeProfileFieldUnknown         = sentinel("ErrBridgeProfileFieldUnknown", C.QOR_ERR_BRIDGE_PROFILE_FIELD_UNKNOWN, "BridgeProfile: field has unknown enum value")
	ErrBridgeProfileClassicalUnderStrict = sentinel("ErrBridgeProfileClassicalUnderStrict", C.QOR_ERR_BRIDGE_PROFILE_CLASSICAL_UNDER_STRICT, "BridgeProfile: strict-PQ profile cannot allow classical primitive")
)

// BLS keys and signatures.
var (
	ErrFailedSecretKeyDeserialize = sentinel("ErrFailedSecretKeyDeserialize", C.QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE, "couldn't deserialize secret key")
	ErrFailedSignatureDecompress  = sentinel("ErrFailedSignatureDecompress", C.QOR_ERR_FAILED_SIGNATURE_DECOMPRESS, "couldn't decompress signature")
	ErrInvalidSignature           = sentinel("ErrInvalidSignature", C.QOR_ERR_INVALID_SIGNATURE, "invalid signature")
	ErrPublicKeyLength            = sentinel("ErrPublicKeyLength", C.QOR_ERR_PUBLIC_KEY_LENGTH, "invalid public key length")
	ErrPublicKeyEncoding          = sentinel("ErrPublicKeyEncoding", C.QOR_ERR_PUBLIC_KEY_ENCODING, "couldn't decompress public key: bad encoding")
	ErrPublicKeyNotOnCurve        = sentinel("ErrPublicKeyNotOnCurve", C.QOR_ERR_PUBLIC_KEY_NOT_ON_CURVE, "couldn't decompress public key: point not on curve")
	ErrPublicKeyInfinity          = sentinel("ErrPublicKeyInfinity", C.QOR_ERR_PUBLIC_KEY_INFINITY, "invalid public key: point at infinity")
	ErrPublicKeyNotInGroup        = sentinel("ErrPublicKeyNotInGroup", C.QOR_ERR_PUBLIC_KEY_NOT_IN_GROUP, "invalid public key: point not in the G1 subgroup")
)

// Identifiers, cb58 and hex.
var (
	ErrShortNodeID        = sentinel("errShortNodeID", C.QOR_ERR_SHORT_NODE_ID, "insufficient NodeID length")
	ErrMissingQuotes      = sentinel("errMissingQuotes", C.QOR_ERR_MISSING_QUOTES, "first and last characters should be quotes")
	ErrMissingPrefix      = sentinel("ErrMissingPrefix", C.QOR_ERR_MISSING_PREFIX, "is missing the prefix")
	ErrBase58Decoding     = sentinel("ErrBase58Decoding", C.QOR_ERR_BASE58_DECODING, "base58 decoding error")
	ErrBase58ZeroLength   = sentinel("ErrBase58ZeroLength", C.QOR_ERR_BASE58_ZERO_LENGTH, "zero length string")
	ErrBase58HighBit      = sentinel("ErrBase58HighBit", C.QOR_ERR_BASE58_HIGH_BIT, "High-bit set on invalid digit")
	ErrBase58InvalidDigit = sentinel("ErrBase58InvalidDigit", C.QOR_ERR_BASE58_INVALID_DIGIT, "Invalid base58 digit")
	ErrBase58Overflow     = sentinel("ErrBase58Overflow", C.QOR_ERR_BASE58_OVERFLOW, "Output number too big")
	ErrMissingChecksum    = sentinel("ErrMissingChecksum", C.QOR_ERR_MISSING_CHECKSUM, "input string is smaller than the checksum size")
	ErrBadChecksum        = sentinel("ErrBadChecksum", C.QOR_ERR_BAD_CHECKSUM, "invalid input checksum")
	ErrEncodingOverflow   = sentinel("errEncodingOverFlow", C.QOR_ERR_ENCODING_OVER_FLOW, "encoding overflow")
	ErrInvalidHashLen     = sentinel("ErrInvalidHashLen", C.QOR_ERR_INVALID_HASH_LEN, "invalid hash length")
	ErrInvalidHex         = sentinel("ErrInvalidHex", C.QOR_ERR_INVALID_HEX, "hex: invalid hex text")
)

// sentinels holds every Sentinel above by the status that stands for it. Each name is checked
// against the library's at start: a library whose codes mean other errors is refused.
var sentinels = func() map[C.qor_status]*Sentinel {
	all := []*Sentinel{
		ErrBadArgument, ErrBufferTooSmall, ErrOutOfMemory, ErrInternal,
		ErrQCNil, ErrQCVersion, ErrQCType, ErrQCNoVotes, ErrQCThresholdZero,
		ErrQCNotStrictlyIncreasing, ErrQCBelowThreshold, ErrQCVoteNotAccept, ErrQCSigInvalid,
		ErrQCVerifierNil, ErrQCUnknownTier, ErrQCPolicyThresholdZero, ErrQCBelowRequiredThreshold,
		ErrQCTierNotAccepted, ErrQCTooLarge, ErrQCHeaderTruncated, ErrQCVoteTruncated,
		ErrQCTrailingBytes, ErrQCAcceptByte, ErrQCSignatureLength, ErrKeyTableDuplicateNode,
		ErrKeyTableAbsentKey,
		ErrProfileNil, ErrProfileFieldUnset, ErrProfileFieldInvalid, ErrProfileFieldUnknown,
		ErrBridgeProfileNil, ErrBridgeProfileFieldUnset, ErrBridgeProfileFieldInvalid,
		ErrBridgeProfileFieldUnknown, ErrBridgeProfileClassicalUnderStrict,
		ErrFailedSecretKeyDeserialize, ErrFailedSignatureDecompress, ErrInvalidSignature,
		ErrPublicKeyLength, ErrPublicKeyEncoding, ErrPublicKeyNotOnCurve, ErrPublicKeyInfinity,
		ErrPublicKeyNotInGroup,
		ErrShortNodeID, ErrMissingQuotes, ErrMissingPrefix, ErrBase58Decoding, ErrBase58ZeroLength,
		ErrBase58HighBit, ErrBase58InvalidDigit, ErrBase58Overflow, ErrMissingChecksum,
		ErrBadChecksum, ErrEncodingOverflow, ErrInvalidHashLen, ErrInvalidHex,
	}
	m := make(map[C.qor_status]*Sentinel, len(all))
	for _, s := range all {
		if name := C.GoString(C.qor_status_name(s.status)); name != s.name {
			panic(fmt.Sprintf("qor: the linked library names status %d %q, not %q", s.status, name, s.name))
		}
		m[s.status] = s
	}
	return m
}()

// sentinelOf is the Sentinel of a status other than QOR_OK and QOR_ERR_PLAIN; ErrInternal for a
// status this package does not know (from a later library).
func sentinelOf(status int) *Sentinel {
	if s, ok := sentinels[C.qor_status(status)]; ok {
		return s
	}
	return ErrInternal
}
