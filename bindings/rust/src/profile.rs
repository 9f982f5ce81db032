//! Chain security profiles and bridge profiles: their validation, the canonical profile hash and
//! the built-in records. Identifier fields hold any byte, as the records do; validation says
//! which values the engine knows.

use std::ptr;

use crate::call::{call, check_abi, copied, fixed, length, lossy, must, text_ptr};
use crate::error::Result;
use crate::sys;

pub const PROFILE_DIGEST_SIZE: usize = sys::QOR_PROFILE_DIGEST_SIZE;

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
    StrictPQ = sys::QOR_PROFILE_STRICT_PQ as isize,
    Permissive = sys::QOR_PROFILE_PERMISSIVE as isize,
    FIPS = sys::QOR_PROFILE_FIPS as isize,
    ForkClassicalCompatUnsafe = sys::QOR_PROFILE_FORK_CLASSICAL_COMPAT_UNSAFE as isize,
}

impl ChainSecurityProfile {
    /// The built-in profile `which`, its `profile_hash` holding its digest.
    #[must_use]
    pub fn builtin(which: BuiltinProfile) -> ChainSecurityProfile {
        check_abi();
        // SAFETY: all zeros is a valid qor_chain_security_profile (null pointers, zero integers,
        // false).
        let mut raw: sys::qor_chain_security_profile = unsafe { std::mem::zeroed() };
        // SAFETY: writes one profile whose pointers live for the process.
        let status = unsafe { sys::qor_builtin_profile(which as i32, &mut raw, ptr::null_mut()) };
        must(status, "qor_builtin_profile");
        // SAFETY: the name and lists point to as many bytes as their lengths say, for the process.
        let (profile_name, allowed_proof_backends, allowed_proof_formats) = unsafe {
            (
                lossy(raw.profile_name.cast(), length(raw.profile_name_len)),
                copied(
                    raw.allowed_proof_backends,
                    length(raw.allowed_proof_backends_len),
                ),
                copied(
                    raw.allowed_proof_formats,
                    length(raw.allowed_proof_formats_len),
                ),
            )
        };
        ChainSecurityProfile {
            profile_id: raw.profile_id,
            profile_name,
            profile_hash: raw.profile_hash,
            hash_suite_id: raw.hash_suite_id,
            identity_scheme_id: raw.identity_scheme_id,
            finality_scheme_id: raw.finality_scheme_id,
            high_value_scheme_id: raw.high_value_scheme_id,
            proof_policy_id: raw.proof_policy_id,
            allowed_proof_backends,
            allowed_proof_formats,
            min_soundness_bits: raw.min_soundness_bits,
            min_hash_output_bits: raw.min_hash_output_bits,
            require_transparent: raw.require_transparent,
            forbid_pairings: raw.forbid_pairings,
            forbid_kzg: raw.forbid_kzg,
            forbid_trusted_setup: raw.forbid_trusted_setup,
            forbid_classical_snarks: raw.forbid_classical_snarks,
            forbid_dev_proofs: raw.forbid_dev_proofs,
            forbid_fallbacks: raw.forbid_fallbacks,
            wallet_scheme_id: raw.wallet_scheme_id,
            tx_scheme_id: raw.tx_scheme_id,
            contract_auth_id: raw.contract_auth_id,
            key_exchange_id: raw.key_exchange_id,
            high_value_kem: raw.high_value_kem,
            recovery_scheme_id: raw.recovery_scheme_id,
            forbid_ecdsa_wallets: raw.forbid_ecdsa_wallets,
            forbid_ecdsa_contract_auth: raw.forbid_ecdsa_contract_auth,
            forbid_bls_contract_auth: raw.forbid_bls_contract_auth,
            forbid_classical_kem: raw.forbid_classical_kem,
            require_typed_tx_auth: raw.require_typed_tx_auth,
        }
    }

    /// The structural validation.
    ///
    /// # Errors
    ///
    /// The first check the profile fails: `ProfileFieldUnset`, `ProfileFieldInvalid`,
    /// `ProfileFieldUnknown`.
    pub fn validate(&self) -> Result<()> {
        check_abi();
        let raw = self.raw();
        // SAFETY: reads `raw` and what it borrows from `self`, which outlives the call.
        call(|err| unsafe { sys::qor_profile_validate(&raw, err) })
    }

    /// ComputeHash: the 48-byte canonical digest of a profile that validates.
    ///
    /// # Errors
    ///
    /// The validation failure of a profile that does not, its text prefixed
    /// "ChainSecurityProfile.ComputeHash: ".
    pub fn compute_hash(&self) -> Result<[u8; PROFILE_DIGEST_SIZE]> {
        check_abi();
        let raw = self.raw();
        // SAFETY: as for validate; writes 48 bytes.
        fixed(|out, err| unsafe { sys::qor_profile_compute_hash(&raw, out, err) })
    }

    /// The profile as the C interface reads it, borrowing its name and lists: use it while `self`
    /// lives.
    fn raw(&self) -> sys::qor_chain_security_profile {
        sys::qor_chain_security_profile {
            profile_id: self.profile_id,
            profile_name: text_ptr(&self.profile_name),
            profile_name_len: self.profile_name.len() as u64,
            profile_hash: self.profile_hash,
            hash_suite_id: self.hash_suite_id,
            identity_scheme_id: self.identity_scheme_id,
            finality_scheme_id: self.finality_scheme_id,
            high_value_scheme_id: self.high_value_scheme_id,
            proof_policy_id: self.proof_policy_id,
            allowed_proof_backends: self.allowed_proof_backends.as_ptr(),
            allowed_proof_backends_len: self.allowed_proof_backends.len() as u64,
            allowed_proof_formats: self.allowed_proof_formats.as_ptr(),
            allowed_proof_formats_len: self.allowed_proof_formats.len() as u64,
            min_soundness_bits: self.min_soundness_bits,
            min_hash_output_bits: self.min_hash_output_bits,
            require_transparent: self.require_transparent,
            forbid_pairings: self.forbid_pairings,
            forbid_kzg: self.forbid_kzg,
            forbid_trusted_setup: self.forbid_trusted_setup,
            forbid_classical_snarks: self.forbid_classical_snarks,
            forbid_dev_proofs: self.forbid_dev_proofs,
            forbid_fallbacks: self.forbid_fallbacks,
            wallet_scheme_id: self.wallet_scheme_id,
            tx_scheme_id: self.tx_scheme_id,
            contract_auth_id: self.contract_auth_id,
            key_exchange_id: self.key_exchange_id,
            high_value_kem: self.high_value_kem,
            recovery_scheme_id: self.recovery_scheme_id,
            forbid_ecdsa_wallets: self.forbid_ecdsa_wallets,
            forbid_ecdsa_contract_auth: self.forbid_ecdsa_contract_auth,
            forbid_bls_contract_auth: self.forbid_bls_contract_auth,
            forbid_classical_kem: self.forbid_classical_kem,
            require_typed_tx_auth: self.require_typed_tx_auth,
        }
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
    StrictPQ = sys::QOR_BRIDGE_PROFILE_STRICT_PQ as isize,
    ClassicalCompat = sys::QOR_BRIDGE_PROFILE_CLASSICAL_COMPAT as isize,
}

impl BridgeProfile {
    #[must_use]
    pub fn builtin(which: BuiltinBridgeProfile) -> BridgeProfile {
        check_abi();
        // SAFETY: all zeros is a valid qor_bridge_profile.
        let mut raw: sys::qor_bridge_profile = unsafe { std::mem::zeroed() };
        // SAFETY: writes one profile whose name lives for the process.
        let status =
            unsafe { sys::qor_builtin_bridge_profile(which as i32, &mut raw, ptr::null_mut()) };
        must(status, "qor_builtin_bridge_profile");
        BridgeProfile {
            profile_id: raw.profile_id,
            // SAFETY: the name points to `name_len` bytes, for the process.
            name: unsafe { lossy(raw.name.cast(), length(raw.name_len)) },
            source_finality_scheme: raw.source_finality_scheme,
            dest_finality_scheme: raw.dest_finality_scheme,
            proof_policy_id: raw.proof_policy_id,
            bridge_admin_scheme: raw.bridge_admin_scheme,
            bridge_pause_scheme: raw.bridge_pause_scheme,
            hash_suite_id: raw.hash_suite_id,
            allows_classical_admin: raw.allows_classical_admin,
            allows_bls_aggregate: raw.allows_bls_aggregate,
            allows_kzg_commitment: raw.allows_kzg_commitment,
            allows_groth16_wrap: raw.allows_groth16_wrap,
            allows_pairing_precompile: raw.allows_pairing_precompile,
            post_quantum_end_to_end: raw.post_quantum_end_to_end,
        }
    }

    /// The validation.
    ///
    /// # Errors
    ///
    /// The first check the profile fails: `BridgeProfileFieldUnset`, `BridgeProfileFieldInvalid`,
    /// `BridgeProfileFieldUnknown`, `BridgeProfileClassicalUnderStrict`.
    pub fn validate(&self) -> Result<()> {
        check_abi();
        let raw = self.raw();
        // SAFETY: reads `raw` and the name it borrows from `self`, which outlives the call.
        call(|err| unsafe { sys::qor_bridge_profile_validate(&raw, err) })
    }

    /// The profile as the C interface reads it, borrowing its name: use it while `self` lives.
    fn raw(&self) -> sys::qor_bridge_profile {
        sys::qor_bridge_profile {
            profile_id: self.profile_id,
            name: text_ptr(&self.name),
            name_len: self.name.len() as u64,
            source_finality_scheme: self.source_finality_scheme,
            dest_finality_scheme: self.dest_finality_scheme,
            proof_policy_id: self.proof_policy_id,
            bridge_admin_scheme: self.bridge_admin_scheme,
            bridge_pause_scheme: self.bridge_pause_scheme,
            hash_suite_id: self.hash_suite_id,
            allows_classical_admin: self.allows_classical_admin,
            allows_bls_aggregate: self.allows_bls_aggregate,
            allows_kzg_commitment: self.allows_kzg_commitment,
            allows_groth16_wrap: self.allows_groth16_wrap,
            allows_pairing_precompile: self.allows_pairing_precompile,
            post_quantum_end_to_end: self.post_quantum_end_to_end,
        }
    }
}
