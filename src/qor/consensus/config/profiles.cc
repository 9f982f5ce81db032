/*
 * Builds the six built-in records from literal tables and lets them out only after they have been
 * checked. On the first call Builtins() fills a BuiltinRecords from the table functions and passes
 * it to RunStartupChecks, which validates the bridges and writes each chain profile's digest into
 * the record itself. The outcome, records or error, is kept in one static that later calls read. A
 * table edited into an invalid state therefore still compiles, and shows as a failure of
 * Builtins().
 */
#include "qor/consensus/config/profiles.h"

#include "qor/consensus/config/profiles_internal.h"

namespace qor::config {
namespace {

// PostQuantumEndToEnd is a claim that Validate holds against the other fields: turning on
// AllowsBLSAggregate alone makes it fail, and then Builtins() yields no records at all. Designated
// initialisers must follow the order in which BridgeProfile declares its fields.
BridgeProfile strictPQBridgeProfile() {
  return {
      .ProfileID = BridgeProfileIDQorStrictPQ,
      .Name = "QOR_STRICT_PQ_BRIDGE",
      .SourceFinalityScheme = SigSchemeDravel65,
      .DestFinalityScheme = SigSchemeDravel65,
      .ProofPolicyID = ProofPolicySTARKFRISHA3PQ,
      .BridgeAdminScheme = ContractAuthMLDSA87,
      .BridgePauseScheme = ContractAuthMultisigMLDSA,
      .HashSuiteID = HashSuiteSHA3NIST,
      .AllowsClassicalAdmin = false,
      .AllowsBLSAggregate = false,
      .AllowsKZGCommitment = false,
      .AllowsGroth16Wrap = false,
      .AllowsPairingPrecompile = false,
      .PostQuantumEndToEnd = true,
  };
}

// Its BLS12-381 source finality makes it classical, as its label says.
BridgeProfile bridgeClassicalCompat() {
  // PostQuantumEndToEnd has to stay false: with these values and true, Validate refuses the record
  // as a strict-PQ profile carrying a classical primitive. Destination finality, proof policy and
  // hash suite are the same as in the strict bridge; the source finality, both contract
  // authorisations and the flags differ.
  return {
      .ProfileID = BridgeProfileIDClassicalCompat,
      .Name = "BRIDGE_CLASSICAL_COMPAT_UNSAFE",
      .SourceFinalityScheme = SigSchemeBLS12381,
      .DestFinalityScheme = SigSchemeDravel65,
      .ProofPolicyID = ProofPolicySTARKFRISHA3PQ,
      .BridgeAdminScheme = ContractAuthECDSAUnsafe,
      .BridgePauseScheme = ContractAuthECDSAUnsafe,
      .HashSuiteID = HashSuiteSHA3NIST,
      .AllowsClassicalAdmin = true,
      .AllowsBLSAggregate = true,
      .AllowsKZGCommitment = true,
      .AllowsGroth16Wrap = true,
      .AllowsPairingPrecompile = true,
      .PostQuantumEndToEnd = false,
  };
}

// Each value here enters the digest, the name and the flags included, so an edit changes
// ProfileHash and the digest pinned in the tests. Only the order within the two lists is free,
// because ProfileHashTuple sorts copies of them before encoding.
ChainSecurityProfile strictPQProfile() {
  return {
      .ProfileID = ProfileStrictPQ,
      .ProfileName = "STRICT",
      .HashSuiteID = HashSuiteSHA3NIST,
      .IdentitySchemeID = SigSchemeMLDSA65,
      .FinalitySchemeID = SigSchemeDravel65,
      .HighValueSchemeID = SigSchemeDravel87,
      .ProofPolicyID = ProofPolicySTARKFRISHA3PQ,
      .AllowedProofBackends = {ProofBackendSP1CompressedSTARK, ProofBackendRISC0SuccinctSTARK,
                               ProofBackendFERXSTARKFRISHA3, ProofBackendStoneCairoSTARK,
                               ProofBackendStwoCircleSTARK},
      .AllowedProofFormats = {ProofFormatSTARKFRIBinaryV1, ProofFormatSP1BinaryV1,
                              ProofFormatRISC0BinaryV1, ProofFormatFERXBinaryV1,
                              ProofFormatStoneCairoBinaryV1, ProofFormatStwoCircleBinaryV1},
      .MinSoundnessBits = 128,
      .MinHashOutputBits = 384,
      .RequireTransparent = true,
      .ForbidPairings = true,
      .ForbidKZG = true,
      .ForbidTrustedSetup = true,
      .ForbidClassicalSNARKs = true,
      .ForbidDevProofs = true,
      .ForbidFallbacks = true,
      .WalletSchemeID = WalletSchemeMLDSA65,
      .TxSchemeID = TxSchemeMLDSA65,
      .ContractAuthID = ContractAuthMLDSA65,
      .KeyExchangeID = KeyExchangeMLKEM768,
      .HighValueKEM = KeyExchangeMLKEM1024,
      .RecoverySchemeID = RecoverySchemeSLHDSA192,
      .ForbidECDSAWallets = true,
      .ForbidECDSAContractAuth = true,
      .ForbidBLSContractAuth = true,
      .ForbidClassicalKEM = true,
      .RequireTypedTxAuth = true,
  };
}

// STRICT's lists, dravel-m-65 for high-value roots, and only four refusal flags.
ChainSecurityProfile permissiveProfile() {
  // The recovery scheme cannot be dropped here: with SigSchemeDravel65 for high-value roots,
  // validateStructural refuses RecoverySchemeNone. The four flags set are among the six of which
  // validation wants at least one, so clearing ForbidDevProofs and ForbidFallbacks still passes.
  return {
      .ProfileID = ProfilePermissive,
      .ProfileName = "PERMISSIVE",
      .HashSuiteID = HashSuiteSHA3NIST,
      .IdentitySchemeID = SigSchemeMLDSA65,
      .FinalitySchemeID = SigSchemeDravel65,
      .HighValueSchemeID = SigSchemeDravel65,
      .ProofPolicyID = ProofPolicySTARKFRISHA3PQ,
      .AllowedProofBackends = {ProofBackendSP1CompressedSTARK, ProofBackendRISC0SuccinctSTARK,
                               ProofBackendFERXSTARKFRISHA3, ProofBackendStoneCairoSTARK,
                               ProofBackendStwoCircleSTARK},
      .AllowedProofFormats = {ProofFormatSTARKFRIBinaryV1, ProofFormatSP1BinaryV1,
                              ProofFormatRISC0BinaryV1, ProofFormatFERXBinaryV1,
                              ProofFormatStoneCairoBinaryV1, ProofFormatStwoCircleBinaryV1},
      .MinSoundnessBits = 128,
      .MinHashOutputBits = 384,
      .RequireTransparent = true,
      .ForbidPairings = true,
      .ForbidKZG = true,
      .ForbidTrustedSetup = true,
      .ForbidClassicalSNARKs = true,
      .ForbidDevProofs = false,
      .ForbidFallbacks = false,
      .WalletSchemeID = WalletSchemeMLDSA65,
      .TxSchemeID = TxSchemeMLDSA65,
      .ContractAuthID = ContractAuthMLDSA65,
      .KeyExchangeID = KeyExchangeMLKEM768,
      .HighValueKEM = KeyExchangeMLKEM1024,
      .RecoverySchemeID = RecoverySchemeSLHDSA192,
      .ForbidECDSAWallets = false,
      .ForbidECDSAContractAuth = false,
      .ForbidBLSContractAuth = false,
      .ForbidClassicalKEM = false,
      .RequireTypedTxAuth = false,
  };
}

// STRICT narrowed to one back-end and one format, both ferx.
ChainSecurityProfile fipsProfile() {
  // Each list holds a single entry, and validateStructural refuses an empty list, so an entry can
  // be replaced but not just removed.
  return {
      .ProfileID = ProfileFIPS,
      .ProfileName = "FIPS",
      .HashSuiteID = HashSuiteSHA3NIST,
      .IdentitySchemeID = SigSchemeMLDSA65,
      .FinalitySchemeID = SigSchemeDravel65,
      .HighValueSchemeID = SigSchemeDravel87,
      .ProofPolicyID = ProofPolicySTARKFRISHA3PQ,
      .AllowedProofBackends = {ProofBackendFERXSTARKFRISHA3},
      .AllowedProofFormats = {ProofFormatFERXBinaryV1},
      .MinSoundnessBits = 128,
      .MinHashOutputBits = 384,
      .RequireTransparent = true,
      .ForbidPairings = true,
      .ForbidKZG = true,
      .ForbidTrustedSetup = true,
      .ForbidClassicalSNARKs = true,
      .ForbidDevProofs = true,
      .ForbidFallbacks = true,
      .WalletSchemeID = WalletSchemeMLDSA65,
      .TxSchemeID = TxSchemeMLDSA65,
      .ContractAuthID = ContractAuthMLDSA65,
      .KeyExchangeID = KeyExchangeMLKEM768,
      .HighValueKEM = KeyExchangeMLKEM1024,
      .RecoverySchemeID = RecoverySchemeSLHDSA192,
      .ForbidECDSAWallets = true,
      .ForbidECDSAContractAuth = true,
      .ForbidBLSContractAuth = true,
      .ForbidClassicalKEM = true,
      .RequireTypedTxAuth = true,
  };
}

// The classical values 144 are known values and pass validation; RecoverySchemeNone passes
// because high-value roots use dravel-m-87.
ChainSecurityProfile ForkClassicalCompatUnsafeProfile() {
  // The back-ends start with ferx here and with SP1 in STRICT, which makes no difference to the
  // digest; leaving out the two Cairo and Stwo back-ends and their formats does. The ForbidECDSA*,
  // ForbidBLSContractAuth and ForbidClassicalKEM flags are false to agree with the classical
  // schemes above them, an agreement that validation does not check.
  return {
      .ProfileID = ForkClassicalCompatUnsafeProfileID,
      .ProfileName = "FORK_CLASSICAL_COMPAT_UNSAFE",
      .HashSuiteID = HashSuiteSHA3NIST,
      .IdentitySchemeID = SigSchemeMLDSA65,
      .FinalitySchemeID = SigSchemeDravel65,
      .HighValueSchemeID = SigSchemeDravel87,
      .ProofPolicyID = ProofPolicySTARKFRIKeccak,
      .AllowedProofBackends = {ProofBackendFERXSTARKFRISHA3, ProofBackendSP1CompressedSTARK,
                               ProofBackendRISC0SuccinctSTARK},
      .AllowedProofFormats = {ProofFormatSTARKFRIBinaryV1, ProofFormatSP1BinaryV1,
                              ProofFormatRISC0BinaryV1, ProofFormatFERXBinaryV1},
      .MinSoundnessBits = 128,
      .MinHashOutputBits = 384,
      .RequireTransparent = true,
      .ForbidPairings = true,
      .ForbidKZG = true,
      .ForbidTrustedSetup = true,
      .ForbidClassicalSNARKs = true,
      .ForbidDevProofs = true,
      .ForbidFallbacks = false,
      .WalletSchemeID = WalletSchemeECDSAUnsafe,
      .TxSchemeID = TxSchemeECDSAUnsafe,
      .ContractAuthID = ContractAuthECDSAUnsafe,
      .KeyExchangeID = KeyExchangeX25519Unsafe,
      .HighValueKEM = KeyExchangeX25519Unsafe,
      .RecoverySchemeID = RecoverySchemeNone,
      .ForbidECDSAWallets = false,
      .ForbidECDSAContractAuth = false,
      .ForbidBLSContractAuth = false,
      .ForbidClassicalKEM = false,
      .RequireTypedTxAuth = false,
  };
}

}  // namespace

// Works in place and does not roll back. If FIPS fails, STRICT and PERMISSIVE already hold new
// digests while FIPS and the fork profile keep what they had, so a caller must not use the records
// after a failure.
errors::Status RunStartupChecks(BuiltinRecords& records) {
  for (const BridgeProfile* b : {&records.strictPQBridgeProfile, &records.bridgeClassicalCompat}) {
    if (auto s = Validate(b); !s) {
      return std::unexpected(
          errors::Errorf("BridgeProfile %q failed Validate: %w", b->Name, s.error()));
    }
  }
  for (ChainSecurityProfile* p :
       {&records.strictPQProfile, &records.permissiveProfile, &records.fipsProfile,
        &records.ForkClassicalCompatUnsafeProfile}) {
    // ComputeHash validates the structure before it hashes, so this one call is also the
    // validation of the chain profile; no separate check is needed here.
    auto digest = ComputeHash(p);
    if (!digest) {
      // Each layer adds its own prefix, so the text reads "ChainSecurityProfile.MustComputeHash:
      // ChainSecurityProfile.ComputeHash: " and then the cause. Unlike the bridge message it does
      // not say which profile failed.
      return std::unexpected(
          errors::Errorf("ChainSecurityProfile.MustComputeHash: %w", digest.error()));
    }
    // ProfileHash is not an element of the hashed tuple, so storing it leaves the digest as it
    // was: hashing the finished record again gives the same value.
    p->ProfileHash = *digest;
  }
  return errors::Ok();
}

errors::Result<const BuiltinRecords*> Builtins() {
  // A function-local static: built and checked once, on the first call, by the calling thread;
  // const from then on.
  static const errors::Result<BuiltinRecords> records = []() -> errors::Result<BuiltinRecords> {
    // The initialisers are matched by position. Both bridges share one type and all four chain
    // profiles another, so two swapped entries would compile and put a record under the wrong
    // name; keep the order of the fields in BuiltinRecords.
    BuiltinRecords r{strictPQBridgeProfile(), bridgeClassicalCompat(),
                     strictPQProfile(),       permissiveProfile(),
                     fipsProfile(),           ForkClassicalCompatUnsafeProfile()};
    // The half-filled r is dropped on a failure, and the error becomes the value of the static.
    // Later calls then return that same error; the checks are not tried again.
    if (auto checked = RunStartupChecks(r); !checked) return std::unexpected(checked.error());
    return r;
  }();
  if (!records) return std::unexpected(records.error());
  // Points into the static, so each successful call gives the same address, and the caller neither
  // owns nor frees the records.
  return &*records;
}

}  // namespace qor::config
