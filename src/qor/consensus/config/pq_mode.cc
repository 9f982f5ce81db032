#include "qor/consensus/config/pq_mode.h"

#include <string_view>

#include "qor/common/bytes.h"
#include "qor/hex/hex.h"

namespace qor::config {
namespace {

// "prefix(0xNN)", the value as two lower-case hex digits.
std::string fallback(std::string_view prefix, std::uint8_t v) {
  return std::string(prefix) + "(0x" + hex::Encode(ByteView(&v, 1)) + ")";
}

}  // namespace

std::string String(SigSchemeID id) {
  switch (id) {
    case SigSchemeNone:
      return "none";
    case SigSchemeBLS12381:
      return "bls12-381";
    case SigSchemeKeldra:
      return "keldra";
    case SigSchemeDravelR:
      return "dravel-r";
    case SigSchemeMLDSA44:
      return "ml-dsa-44";
    case SigSchemeMLDSA65:
      return "ml-dsa-65";
    case SigSchemeMLDSA87:
      return "ml-dsa-87";
    case SigSchemeDravel44:
      return "dravel-m-44";
    case SigSchemeDravel65:
      return "dravel-m-65";
    case SigSchemeDravel87:
      return "dravel-m-87";
    default:
      return fallback("sig-scheme", id);
  }
}

std::string String(ProofPolicyID id) {
  switch (id) {
    case ProofPolicyNone:
      return "none";
    case ProofPolicySTARKFRISHA3PQ:
      return "stark-fri-sha3-pq";
    case ProofPolicySTARKFRIKeccak:
      return "stark-fri-keccak-pq";
    case ProofPolicyGroth16BN254Forbid:
      return "groth16-bn254-classical-forbidden-in-pq";
    case ProofPolicyPLONKKZGForbid:
      return "plonk-kzg-classical-forbidden-in-pq";
    case ProofPolicyHaloECForbid:
      return "halo-ec-classical-forbidden-in-pq";
    case ProofPolicyIPAECForbid:
      return "ipa-ec-classical-forbidden-in-pq";
    default:
      return fallback("proof-policy", id);
  }
}

std::string String(ProofBackendID id) {
  switch (id) {
    case ProofBackendNone:
      return "none";
    case ProofBackendRISC0SuccinctSTARK:
      return "risc0-succinct-stark-pq";
    case ProofBackendSP1CompressedSTARK:
      return "sp1-compressed-stark-pq";
    case ProofBackendFERXSTARKFRISHA3:
      return "ferx-stark-fri-sha3-pq";
    case ProofBackendStoneCairoSTARK:
      return "stone-cairo-stark-pq";
    case ProofBackendStwoCircleSTARK:
      return "stwo-circle-stark-pq";
    case ProofBackendDirectWeightedQuorum:
      return "direct-weighted-quorum-pq";
    case ProofBackendRISC0RawSTARKDev:
      return "risc0-raw-stark-dev";
    case ProofBackendSP1CoreSTARKDev:
      return "sp1-core-stark-dev";
    case ProofBackendGroth16WrapForbid:
      return "groth16-wrap-classical-forbidden-in-pq";
    case ProofBackendKZGWrapForbid:
      return "kzg-wrap-classical-forbidden-in-pq";
    default:
      return fallback("proof-backend", id);
  }
}

std::string String(ProofFormatID id) {
  switch (id) {
    case ProofFormatNone:
      return "none";
    case ProofFormatSTARKFRIBinaryV1:
      return "stark-fri-binary-v1";
    case ProofFormatSP1BinaryV1:
      return "sp1-binary-v1";
    case ProofFormatRISC0BinaryV1:
      return "risc0-binary-v1";
    case ProofFormatFERXBinaryV1:
      return "ferx-binary-v1";
    case ProofFormatStoneCairoBinaryV1:
      return "stone-cairo-binary-v1";
    case ProofFormatStwoCircleBinaryV1:
      return "stwo-circle-binary-v1";
    case ProofFormatDirectWeightedQuorumV1:
      return "direct-weighted-quorum-v1";
    case ProofFormatGroth16WrappedForbid:
      return "groth16-wrapped-classical-forbidden-in-pq";
    case ProofFormatKZGWrappedForbid:
      return "kzg-wrapped-classical-forbidden-in-pq";
    default:
      return fallback("proof-format", id);
  }
}

}  // namespace qor::config
