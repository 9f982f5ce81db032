/*
 * Turns four kinds of identifier into text for people to read. Each String overload hands its own
 * table and prefix to NameOf, which returns the listed name or, for a value without a row, the
 * prefix with the number in hex. The tables are constant and hold no shared state, so a new
 * constant prints as a number until it gets a row.
 */
#include "qor/consensus/config/pq_mode.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "qor/common/bytes.h"
#include "qor/hex/hex.h"

namespace qor::config {
namespace {

// The name of `id` in `names`, or "prefix(0xNN)" with the value as two lower-case hex digits.
template <class ID, std::size_t N>
std::string NameOf(const std::pair<ID, std::string_view> (&names)[N], std::string_view prefix,
                   ID id) {
  // A linear scan over at most eleven rows; the first match wins. ID is deduced from both the
  // table and the argument, so pairing an identifier with another kind's table does not compile.
  for (const auto& [value, name] : names) {
    if (value == id) return std::string(name);
  }
  // The view needs a byte with an address, and `v` outlives the call that reads it. A value of 9
  // becomes "09", giving "sig-scheme(0x09)".
  const auto v = static_cast<std::uint8_t>(id);
  return std::string(prefix) + "(0x" + hex::Encode(ByteView(&v, 1)) + ")";
}

// sigSchemeSecp256k1Classical has no row, so 0x90 takes the fallback; adding one would change the
// text the tests expect.
constexpr std::pair<SigSchemeID, std::string_view> kSigSchemeNames[] = {
    {SigSchemeNone, "none"},
    {SigSchemeBLS12381, "bls12-381"},
    {SigSchemeKeldra, "keldra"},
    {SigSchemeDravelR, "dravel-r"},
    {SigSchemeMLDSA44, "ml-dsa-44"},
    {SigSchemeMLDSA65, "ml-dsa-65"},
    {SigSchemeMLDSA87, "ml-dsa-87"},
    {SigSchemeDravel44, "dravel-m-44"},
    {SigSchemeDravel65, "dravel-m-65"},
    {SigSchemeDravel87, "dravel-m-87"},
};

// The ProofSystem... constants share these values and print the policy's name:
// ProofSystemKZGForbid gives "plonk-kzg-classical-forbidden-in-pq".
constexpr std::pair<ProofPolicyID, std::string_view> kProofPolicyNames[] = {
    {ProofPolicyNone, "none"},
    {ProofPolicySTARKFRISHA3PQ, "stark-fri-sha3-pq"},
    {ProofPolicySTARKFRIKeccak, "stark-fri-keccak-pq"},
    {ProofPolicyGroth16BN254Forbid, "groth16-bn254-classical-forbidden-in-pq"},
    {ProofPolicyPLONKKZGForbid, "plonk-kzg-classical-forbidden-in-pq"},
    {ProofPolicyHaloECForbid, "halo-ec-classical-forbidden-in-pq"},
    {ProofPolicyIPAECForbid, "ipa-ec-classical-forbidden-in-pq"},
};

constexpr std::pair<ProofBackendID, std::string_view> kProofBackendNames[] = {
    {ProofBackendNone, "none"},
    {ProofBackendRISC0SuccinctSTARK, "risc0-succinct-stark-pq"},
    {ProofBackendSP1CompressedSTARK, "sp1-compressed-stark-pq"},
    {ProofBackendFERXSTARKFRISHA3, "ferx-stark-fri-sha3-pq"},
    {ProofBackendStoneCairoSTARK, "stone-cairo-stark-pq"},
    {ProofBackendStwoCircleSTARK, "stwo-circle-stark-pq"},
    {ProofBackendDirectWeightedQuorum, "direct-weighted-quorum-pq"},
    {ProofBackendRISC0RawSTARKDev, "risc0-raw-stark-dev"},
    {ProofBackendSP1CoreSTARKDev, "sp1-core-stark-dev"},
    {ProofBackendGroth16WrapForbid, "groth16-wrap-classical-forbidden-in-pq"},
    {ProofBackendKZGWrapForbid, "kzg-wrap-classical-forbidden-in-pq"},
};

// Numbers are not shared with the back-ends: 0x20 is SP1 here and RISC Zero there.
constexpr std::pair<ProofFormatID, std::string_view> kProofFormatNames[] = {
    {ProofFormatNone, "none"},
    {ProofFormatSTARKFRIBinaryV1, "stark-fri-binary-v1"},
    {ProofFormatSP1BinaryV1, "sp1-binary-v1"},
    {ProofFormatRISC0BinaryV1, "risc0-binary-v1"},
    {ProofFormatFERXBinaryV1, "ferx-binary-v1"},
    {ProofFormatStoneCairoBinaryV1, "stone-cairo-binary-v1"},
    {ProofFormatStwoCircleBinaryV1, "stwo-circle-binary-v1"},
    {ProofFormatDirectWeightedQuorumV1, "direct-weighted-quorum-v1"},
    {ProofFormatGroth16WrappedForbid, "groth16-wrapped-classical-forbidden-in-pq"},
    {ProofFormatKZGWrappedForbid, "kzg-wrapped-classical-forbidden-in-pq"},
};

}  // namespace

// The argument's type selects the table, so 0x80 prints differently as a policy, a back-end or a
// format.
std::string String(SigSchemeID id) { return NameOf(kSigSchemeNames, "sig-scheme", id); }
std::string String(ProofPolicyID id) { return NameOf(kProofPolicyNames, "proof-policy", id); }
std::string String(ProofBackendID id) { return NameOf(kProofBackendNames, "proof-backend", id); }
std::string String(ProofFormatID id) { return NameOf(kProofFormatNames, "proof-format", id); }

}  // namespace qor::config
