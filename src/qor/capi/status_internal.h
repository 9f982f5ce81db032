// The one table of the library's public sentinels: each with its name in the engine's vocabulary
// and its status in the C interface. Not installed; the C interface and pellar's catalogue of
// cases read it.
//
// An error may wrap several sentinels (a cb58 refusal wraps ErrBase58Decoding and the Base58
// decoder's own error; a key table refusal wraps the public key's). The table lists each layer
// before those it may wrap, so the first entry an error is or wraps is the outermost layer that
// refused: that entry gives the error's name and status.
//
// The table is defined here, inline, over the sentinels' addresses, so that a program using it
// needs no symbol of libqor_capi beyond the qor_ functions.
#pragma once

#include <span>
#include <string_view>

#include "qor/consensus/config/bridge_profile.h"
#include "qor/consensus/config/security_profile.h"
#include "qor/consensus/engine/chain/cert.h"
#include "qor/consensus/engine/chain/cert_codec.h"
#include "qor/consensus/engine/chain/key_table.h"
#include "qor/crypto/bls/bls.h"
#include "qor/crypto/cb58/base58.h"
#include "qor/crypto/cb58/cb58.h"
#include "qor/crypto/hash/hash.h"
#include "qor/errors/error.h"
#include "qor/hex/hex.h"
#include "qor/ids/id.h"
#include "qor/qor.h"

namespace qor::capi {

struct SentinelStatus {
  const errors::Sentinel* sentinel;
  std::string_view name;
  qor_status status;
};

inline constexpr SentinelStatus kSentinelStatuses[] = {
    // Certificates, their encoding and verification, the key table (which wraps the public-key
    // refusals below).
    {&chain::ErrQCNil, "ErrQCNil", QOR_ERR_QC_NIL},
    {&chain::ErrQCVersion, "ErrQCVersion", QOR_ERR_QC_VERSION},
    {&chain::ErrQCType, "ErrQCType", QOR_ERR_QC_TYPE},
    {&chain::ErrQCNoVotes, "ErrQCNoVotes", QOR_ERR_QC_NO_VOTES},
    {&chain::ErrQCThresholdZero, "ErrQCThresholdZero", QOR_ERR_QC_THRESHOLD_ZERO},
    {&chain::ErrQCNotStrictlyIncreasing, "ErrQCNotStrictlyIncreasing",
     QOR_ERR_QC_NOT_STRICTLY_INCREASING},
    {&chain::ErrQCBelowThreshold, "ErrQCBelowThreshold", QOR_ERR_QC_BELOW_THRESHOLD},
    {&chain::ErrQCVoteNotAccept, "ErrQCVoteNotAccept", QOR_ERR_QC_VOTE_NOT_ACCEPT},
    {&chain::ErrQCSigInvalid, "ErrQCSigInvalid", QOR_ERR_QC_SIG_INVALID},
    {&chain::ErrQCVerifierNil, "ErrQCVerifierNil", QOR_ERR_QC_VERIFIER_NIL},
    {&chain::ErrQCUnknownTier, "ErrQCUnknownTier", QOR_ERR_QC_UNKNOWN_TIER},
    {&chain::ErrQCPolicyThresholdZero, "ErrQCPolicyThresholdZero",
     QOR_ERR_QC_POLICY_THRESHOLD_ZERO},
    {&chain::ErrQCBelowRequiredThreshold, "ErrQCBelowRequiredThreshold",
     QOR_ERR_QC_BELOW_REQUIRED_THRESHOLD},
    {&chain::ErrQCTierNotAccepted, "ErrQCTierNotAccepted", QOR_ERR_QC_TIER_NOT_ACCEPTED},
    {&chain::ErrQCTooLarge, "ErrQCTooLarge", QOR_ERR_QC_TOO_LARGE},
    {&chain::ErrQCHeaderTruncated, "ErrQCHeaderTruncated", QOR_ERR_QC_HEADER_TRUNCATED},
    {&chain::ErrQCVoteTruncated, "ErrQCVoteTruncated", QOR_ERR_QC_VOTE_TRUNCATED},
    {&chain::ErrQCTrailingBytes, "ErrQCTrailingBytes", QOR_ERR_QC_TRAILING_BYTES},
    {&chain::ErrQCAcceptByte, "ErrQCAcceptByte", QOR_ERR_QC_ACCEPT_BYTE},
    {&chain::ErrQCSignatureLength, "ErrQCSignatureLength", QOR_ERR_QC_SIGNATURE_LENGTH},
    {&chain::ErrKeyTableDuplicateNode, "ErrKeyTableDuplicateNode",
     QOR_ERR_KEY_TABLE_DUPLICATE_NODE},
    {&chain::ErrKeyTableAbsentKey, "ErrKeyTableAbsentKey", QOR_ERR_KEY_TABLE_ABSENT_KEY},
    // Profiles (ComputeHash wraps the validation's sentinel).
    {&config::ErrProfileNil, "ErrProfileNil", QOR_ERR_PROFILE_NIL},
    {&config::ErrProfileFieldUnset, "ErrProfileFieldUnset", QOR_ERR_PROFILE_FIELD_UNSET},
    {&config::ErrProfileFieldInvalid, "ErrProfileFieldInvalid", QOR_ERR_PROFILE_FIELD_INVALID},
    {&config::ErrProfileFieldUnknown, "ErrProfileFieldUnknown", QOR_ERR_PROFILE_FIELD_UNKNOWN},
    {&config::ErrBridgeProfileNil, "ErrBridgeProfileNil", QOR_ERR_BRIDGE_PROFILE_NIL},
    {&config::ErrBridgeProfileFieldUnset, "ErrBridgeProfileFieldUnset",
     QOR_ERR_BRIDGE_PROFILE_FIELD_UNSET},
    {&config::ErrBridgeProfileFieldInvalid, "ErrBridgeProfileFieldInvalid",
     QOR_ERR_BRIDGE_PROFILE_FIELD_INVALID},
    {&config::ErrBridgeProfileFieldUnknown, "ErrBridgeProfileFieldUnknown",
     QOR_ERR_BRIDGE_PROFILE_FIELD_UNKNOWN},
    {&config::ErrBridgeProfileClassicalUnderStrict, "ErrBridgeProfileClassicalUnderStrict",
     QOR_ERR_BRIDGE_PROFILE_CLASSICAL_UNDER_STRICT},
    // BLS keys and signatures.
    {&bls::ErrFailedSecretKeyDeserialize, "ErrFailedSecretKeyDeserialize",
     QOR_ERR_FAILED_SECRET_KEY_DESERIALIZE},
    {&bls::ErrFailedSignatureDecompress, "ErrFailedSignatureDecompress",
     QOR_ERR_FAILED_SIGNATURE_DECOMPRESS},
    {&bls::ErrInvalidSignature, "ErrInvalidSignature", QOR_ERR_INVALID_SIGNATURE},
    {&bls::ErrPublicKeyLength, "ErrPublicKeyLength", QOR_ERR_PUBLIC_KEY_LENGTH},
    {&bls::ErrPublicKeyEncoding, "ErrPublicKeyEncoding", QOR_ERR_PUBLIC_KEY_ENCODING},
    {&bls::ErrPublicKeyNotOnCurve, "ErrPublicKeyNotOnCurve", QOR_ERR_PUBLIC_KEY_NOT_ON_CURVE},
    {&bls::ErrPublicKeyInfinity, "ErrPublicKeyInfinity", QOR_ERR_PUBLIC_KEY_INFINITY},
    {&bls::ErrPublicKeyNotInGroup, "ErrPublicKeyNotInGroup", QOR_ERR_PUBLIC_KEY_NOT_IN_GROUP},
    // Identifiers: node ID parsing wraps cb58's errors and the length check; cb58 decoding wraps
    // ErrBase58Decoding and the Base58 decoder's own error, named by the first.
    {&ids::errShortNodeID, "errShortNodeID", QOR_ERR_SHORT_NODE_ID},
    {&ids::errMissingQuotes, "errMissingQuotes", QOR_ERR_MISSING_QUOTES},
    {&ids::ErrMissingPrefix, "ErrMissingPrefix", QOR_ERR_MISSING_PREFIX},
    {&cb58::ErrBase58Decoding, "ErrBase58Decoding", QOR_ERR_BASE58_DECODING},
    {&cb58::ErrBase58ZeroLength, "ErrBase58ZeroLength", QOR_ERR_BASE58_ZERO_LENGTH},
    {&cb58::ErrBase58HighBit, "ErrBase58HighBit", QOR_ERR_BASE58_HIGH_BIT},
    {&cb58::ErrBase58InvalidDigit, "ErrBase58InvalidDigit", QOR_ERR_BASE58_INVALID_DIGIT},
    {&cb58::ErrBase58Overflow, "ErrBase58Overflow", QOR_ERR_BASE58_OVERFLOW},
    {&cb58::ErrMissingChecksum, "ErrMissingChecksum", QOR_ERR_MISSING_CHECKSUM},
    {&cb58::ErrBadChecksum, "ErrBadChecksum", QOR_ERR_BAD_CHECKSUM},
    {&cb58::errEncodingOverFlow, "errEncodingOverFlow", QOR_ERR_ENCODING_OVER_FLOW},
    {&hash::ErrInvalidHashLen, "ErrInvalidHashLen", QOR_ERR_INVALID_HASH_LEN},
    {&hex::ErrInvalidHex, "ErrInvalidHex", QOR_ERR_INVALID_HEX},
};

// The first entry that `error` is or wraps; null when it names no sentinel of the table.
inline const SentinelStatus* FindSentinel(const errors::Error& error) {
  for (const SentinelStatus& s : kSentinelStatuses) {
    if (error.Is(*s.sentinel)) return &s;
  }
  return nullptr;
}

}  // namespace qor::capi
