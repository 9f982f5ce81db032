//! Chain security profiles and bridge profiles: their validation, the canonical profile hash and
//! the built-in records. Identifier fields hold any byte, as the records do; validation says
//! which values the engine knows.

use crate::error::Result;
use crate::ffi;

pub const PROFILE_DIGEST_SIZE: usize = 48;

/// A chain security profile, its fields in the engine's declared order.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
pub struct ChainSecurityProfile {
    pub profile_id: u32,
    pub profile_name: String,
    /// Carried, never read by validation or hashing; the built-in records hold their digest.
    pub profile_hash: [u8; PROFILE_DIGEST_SIZE],
    pub hash_suite_id: u8,
    pub identity_scheme_id: u8,
    pub finality_scheme_id: u8,
    pub high_value_scheme_id: u8,
    pub proof_policy_id: u8,
    pub allowed_proof_backends: Vec<u8>,
    pub allowed_proof_formats: Vec<u8>,
    pub min_soundness_bits: u16,
    pub min_hash_output_bits: u16,
    pub require_transparent: bool,
    pub forbid_pairings: bool,
    pub forbid_kzg: bool,
    pub forbid_trusted_setup: bool,
    pub forbid_classical_snarks: bool,
    pub forbid_dev_proofs: bool,
    pub forbid_fallbacks: bool,
    pub wallet_scheme_id: u8,
    pub tx_scheme_id: u8,
    pub contract_auth_id: u8,
    pub key_exchange_id: u8,
    pub high_value_kem: u8,
    pub recovery_scheme_id: u8,
    pub forbid_ecdsa_wallets: bool,
    pub forbid_ecdsa_contract_auth: bool,
    pub forbid_bls_contract_auth: bool,
    pub forbid_classical_kem: bool,
    pub require_typed_tx_auth: bool,
}

/// The built-in chain security profiles.
#[allow(clippy::upper_case_acronyms)]
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum BuiltinProfile {
    StrictPQ = 0,
    Permissive = 1,
    FIPS = 2,
    ForkClassicalCompatUnsafe = 3,
}

impl ChainSecurityProfile {
    /// The built-in profile `which`, its `profile_hash` holding its digest.
    #[must_use]
    pub fn builtin(which: BuiltinProfile) -> ChainSecurityProfile {
        ffi::builtin_profile(which as i32)
    }

    /// The structural validation.
    ///
    /// # Errors
    ///
    /// The first check the profile fails: `ProfileFieldUnset`, `ProfileFieldInvalid`,
    /// `ProfileFieldUnknown`.
    pub fn validate(&self) -> Result<()> {
        ffi::profile_validate(self)
    }

    /// ComputeHash: the 48-byte canonical digest of a profile that validates.
    ///
    /// # Errors
    ///
    /// The validation failure of a profile that does not, its text prefixed
    /// "ChainSecurityProfile.ComputeHash: ".
    pub fn compute_hash(&self) -> Result<[u8; PROFILE_DIGEST_SIZE]> {
        ffi::profile_compute_hash(self)
    }
}

/// A bridge profile, its fields in the engine's declared order.
#[derive(Clone, Debug, PartialEq, Eq, Hash)]
pub struct BridgeProfile {
    pub profile_id: u32,
    pub name: String,
    pub source_finality_scheme: u8,
    pub dest_finality_scheme: u8,
    pub proof_policy_id: u8,
    pub bridge_admin_scheme: u8,
    pub bridge_pause_scheme: u8,
    pub hash_suite_id: u8,
    pub allows_classical_admin: bool,
    pub allows_bls_aggregate: bool,
    pub allows_kzg_commitment: bool,
    pub allows_groth16_wrap: bool,
    pub allows_pairing_precompile: bool,
    pub post_quantum_end_to_end: bool,
}

/// The built-in bridge profiles.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum BuiltinBridgeProfile {
    StrictPQ = 0,
    ClassicalCompat = 1,
}

impl BridgeProfile {
    #[must_use]
    pub fn builtin(which: BuiltinBridgeProfile) -> BridgeProfile {
        ffi::builtin_bridge_profile(which as i32)
    }

    /// The validation.
    ///
    /// # Errors
    ///
    /// The first check the profile fails: `BridgeProfileFieldUnset`, `BridgeProfileFieldInvalid`,
    /// `BridgeProfileFieldUnknown`, `BridgeProfileClassicalUnderStrict`.
    pub fn validate(&self) -> Result<()> {
        ffi::bridge_profile_validate(self)
    }
}
