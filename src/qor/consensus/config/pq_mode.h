// Identifiers of the cryptographic choices a chain security profile or bridge profile makes.
//
// Each identifier type is a distinct unsigned integer type: an unscoped enumeration with a fixed
// underlying type, so a value outside the named constants is representable and is printed,
// refused or passed by the operations that meet it. Values never convert between the types.
//
// The numbering follows one pattern: 0 is unset (the ...None and ...Invalid constants); 0x80 to
// 0x83 mark classical constructions a post-quantum profile forbids; 0x90 and 0x91 mark classical
// schemes (...Unsafe, ...ClassicalCompat); 0x70 and 0x71 are development-only proof back-ends;
// 0xff is RecoverySchemeNone, the explicit "no recovery scheme" setting.
//
// String never fails: a value without a name prints as "sig-scheme(0x%02x)",
// "proof-policy(0x%02x)", "proof-backend(0x%02x)" or "proof-format(0x%02x)" with two lower-case hex
// digits. The names are not hashed; the profile hash encodes numbers.
#pragma once

#include <cstdint>
#include <string>

#include "qor/common/export.h"

namespace qor::config {

// Signature schemes.
enum SigSchemeID : std::uint8_t {
  SigSchemeNone = 0,
  SigSchemeBLS12381 = 0x10,
  SigSchemeKeldra = 0x20,
  SigSchemeDravelR = 0x30,
  SigSchemeMLDSA44 = 0x41,  // 0x41 to 0x43: the raw ML-DSA parameter sets of FIPS 204
  SigSchemeMLDSA65 = 0x42,
  SigSchemeMLDSA87 = 0x43,
  SigSchemeDravel44 = 0x51,  // 0x51 to 0x53: the dravel-M threshold schemes, same three levels
  SigSchemeDravel65 = 0x52,
  SigSchemeDravel87 = 0x53,
  // Internal to the profile subsystem; has no name of its own and prints "sig-scheme(0x90)".
  sigSchemeSecp256k1Classical = 0x90,
};

// Proof policies. Five constants also carry a second name, ProofSystem...
enum ProofPolicyID : std::uint8_t {
  ProofPolicyNone = 0,
  ProofPolicySTARKFRISHA3PQ = 0x10,
  ProofPolicySTARKFRIKeccak = 0x11,
  ProofPolicyGroth16BN254Forbid = 0x80,
  ProofPolicyPLONKKZGForbid = 0x81,
  ProofPolicyHaloECForbid = 0x82,
  ProofPolicyIPAECForbid = 0x83,

  ProofSystemNone = ProofPolicyNone,
  ProofSystemSTARKFRISHA3PQ = ProofPolicySTARKFRISHA3PQ,
  ProofSystemSTARKFRIKeccakPQ = ProofPolicySTARKFRIKeccak,
  ProofSystemGroth16BN254Forbid = ProofPolicyGroth16BN254Forbid,
  ProofSystemKZGForbid = ProofPolicyPLONKKZGForbid,
};

// Proof back-ends. RISC Zero is 0x20 here, SP1 0x21: the reverse of the format numbering.
enum ProofBackendID : std::uint8_t {
  ProofBackendNone = 0,
  ProofBackendRISC0SuccinctSTARK = 0x20,
  ProofBackendSP1CompressedSTARK = 0x21,
  ProofBackendFERXSTARKFRISHA3 = 0x22,
  ProofBackendStoneCairoSTARK = 0x23,
  ProofBackendStwoCircleSTARK = 0x24,
  ProofBackendDirectWeightedQuorum = 0x30,
  ProofBackendRISC0RawSTARKDev = 0x70,
  ProofBackendSP1CoreSTARKDev = 0x71,
  ProofBackendGroth16WrapForbid = 0x80,
  ProofBackendKZGWrapForbid = 0x81,
};

// Proof encodings. SP1 is 0x20 here, RISC Zero 0x21.
enum ProofFormatID : std::uint8_t {
  ProofFormatNone = 0,
  ProofFormatSTARKFRIBinaryV1 = 0x10,
  ProofFormatSP1BinaryV1 = 0x20,
  ProofFormatRISC0BinaryV1 = 0x21,
  ProofFormatFERXBinaryV1 = 0x22,
  ProofFormatStoneCairoBinaryV1 = 0x23,
  ProofFormatStwoCircleBinaryV1 = 0x24,
  ProofFormatDirectWeightedQuorumV1 = 0x30,
  ProofFormatGroth16WrappedForbid = 0x80,
  ProofFormatKZGWrappedForbid = 0x81,
};

enum HashSuiteID : std::uint8_t {
  HashSuiteNone = 0,
  HashSuiteSHA3NIST = 1,
  HashSuiteBLAKE3Legacy = 2,
};

enum IdentitySchemeID : std::uint8_t {
  IdentitySchemeNone = 0,
  IdentitySchemeMLDSA44 = 65,
  IdentitySchemeMLDSA65 = 66,
  IdentitySchemeMLDSA87 = 67,
};

enum WalletSchemeID : std::uint8_t {
  WalletSchemeInvalid = 0,
  WalletSchemeMLDSA65 = 66,
  WalletSchemeMLDSA87 = 67,
  WalletSchemeECDSAUnsafe = 144,
};

enum TxSchemeID : std::uint8_t {
  TxSchemeInvalid = 0,
  TxSchemeMLDSA65 = 66,
  TxSchemeMLDSA87 = 67,
  TxSchemeECDSAUnsafe = 144,
};

enum ContractAuthID : std::uint8_t {
  ContractAuthInvalid = 0,
  ContractAuthKarnChainProof = 16,
  ContractAuthMultisigMLDSA = 32,
  ContractAuthSessionPQ = 33,
  ContractAuthMLDSA65 = 66,
  ContractAuthMLDSA87 = 67,
  ContractAuthECDSAUnsafe = 144,
  ContractAuthBLSUnsafe = 145,
};

enum KeyExchangeID : std::uint8_t {
  KeyExchangeInvalid = 0,
  KeyExchangeMLKEM768 = 1,
  KeyExchangeMLKEM1024 = 2,
  KeyExchangeX25519Unsafe = 144,
};

// RecoverySchemeInvalid (0) is unset; RecoverySchemeNone (255) says the chain has no recovery.
enum RecoverySchemeID : std::uint8_t {
  RecoverySchemeInvalid = 0,
  RecoverySchemeSLHDSA128 = 5,
  RecoverySchemeSLHDSA192 = 6,
  RecoverySchemeSLHDSA256 = 7,
  RecoverySchemeMLDSA87 = 67,
  RecoverySchemeNone = 255,
};

enum ProfileID : std::uint8_t {
  ProfileNone = 0,
  ProfileStrictPQ = 1,
  ProfilePermissive = 2,
  ProfileFIPS = 3,
};

// The profile number of the classical-compatibility fork profile; wider than ProfileID.
inline constexpr std::uint32_t ForkClassicalCompatUnsafeProfileID = 128;

enum BridgeProfileID : std::uint32_t {
  BridgeProfileIDNone = 0,
  BridgeProfileIDQorStrictPQ = 1,
  BridgeProfileIDClassicalCompat = 144,
};

// Proof verifiers. SP1 comes before RISC Zero at 32/33 and at 112/113.
enum VerifierID : std::uint16_t {
  VerifierNone = 0,
  VerifierQorSTARKFRISHA3PQ = 16,
  VerifierQorSTARKFRIKeccakPQ = 17,
  VerifierSP1CompressedSTARKPQ = 32,
  VerifierRISC0SuccinctSTARKPQ = 33,
  VerifierFERXSTARKFRISHA3PQ = 34,
  VerifierStoneCairoSTARKPQ = 35,
  VerifierStwoCircleSTARKPQ = 36,
  VerifierDirectWeightedQuorumPQ = 48,
  VerifierSP1CoreSTARKDev = 112,
  VerifierRISC0RawSTARKDev = 113,
};

enum CertMode : std::uint8_t {
  CertModeOff = 0,
  CertModeFast = 1,
  CertModeStrict = 2,
  CertModeHeavy = 3,
};

enum CertVariant : std::uint8_t {
  CertVariantHybrid = 0,
  CertVariantStrict = 1,
};

// No value 0.
enum LegName : std::uint8_t {
  LegBLS = 1,
  LegDravel = 2,
  LegMiralt = 3,
  LegOstrivel = 4,
};

enum PQMode : std::uint8_t {
  PQModeBLS = 0,
  PQModeKeldra = 1,
  PQModeDravel = 2,
  PQModeOrrin = 3,
  PQModeMLDSA = 4,
};

QOR_EXPORT std::string String(SigSchemeID id);
QOR_EXPORT std::string String(ProofPolicyID id);
QOR_EXPORT std::string String(ProofBackendID id);
QOR_EXPORT std::string String(ProofFormatID id);

// Classification. Each is true exactly for the values listed, false for every other value.
constexpr bool IsRawMLDSA(SigSchemeID id) {
  return id == SigSchemeMLDSA44 || id == SigSchemeMLDSA65 || id == SigSchemeMLDSA87;
}
constexpr bool IsDravelM(SigSchemeID id) {
  return id == SigSchemeDravel44 || id == SigSchemeDravel65 || id == SigSchemeDravel87;
}
constexpr bool IsPostQuantum(ProofPolicyID id) {
  return id == ProofPolicySTARKFRISHA3PQ || id == ProofPolicySTARKFRIKeccak;
}
constexpr bool IsForbiddenInPQMode(ProofPolicyID id) {
  return id == ProofPolicyGroth16BN254Forbid || id == ProofPolicyPLONKKZGForbid ||
         id == ProofPolicyHaloECForbid || id == ProofPolicyIPAECForbid;
}
constexpr bool IsProductionPQ(ProofBackendID id) {
  return id == ProofBackendRISC0SuccinctSTARK || id == ProofBackendSP1CompressedSTARK ||
         id == ProofBackendFERXSTARKFRISHA3 || id == ProofBackendStoneCairoSTARK ||
         id == ProofBackendStwoCircleSTARK || id == ProofBackendDirectWeightedQuorum;
}
constexpr bool IsForbiddenInPQMode(ProofBackendID id) {
  return id == ProofBackendGroth16WrapForbid || id == ProofBackendKZGWrapForbid;
}
constexpr bool IsForbiddenInPQMode(ProofFormatID id) {
  return id == ProofFormatGroth16WrappedForbid || id == ProofFormatKZGWrappedForbid;
}
constexpr bool IsPostQuantum(ContractAuthID id) {
  return id == ContractAuthKarnChainProof || id == ContractAuthMultisigMLDSA ||
         id == ContractAuthSessionPQ || id == ContractAuthMLDSA65 || id == ContractAuthMLDSA87;
}
constexpr bool IsForbiddenInPQMode(ContractAuthID id) {
  return id == ContractAuthECDSAUnsafe || id == ContractAuthBLSUnsafe;
}

}  // namespace qor::config
