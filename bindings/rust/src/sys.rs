//! The C interface of qor.h, declared: its constants, `#[repr(C)]` mirrors of its structs (the
//! sizes and offsets the header pins, checked below) and its functions, under the header's own
//! names. Declarations only: the modules of the crate's types make the calls safe, each beside the
//! type it serves.
//!
//! Lengths inside the structs are `uint64_t` in the header, so `u64` here; lengths passed as
//! arguments are `size_t`, so `usize`. The structs assume 8-byte pointers, which the size checks
//! below enforce at compile time.

#![allow(non_camel_case_types)]

use std::os::raw::{c_char, c_int, c_uint};

pub(crate) const QOR_ABI_VERSION: u32 = 1;

pub(crate) type qor_status = c_int;
pub(crate) const QOR_OK: qor_status = 0;
pub(crate) const QOR_ERR_BUFFER_TOO_SMALL: qor_status = 2;
pub(crate) const QOR_ERR_OUT_OF_MEMORY: qor_status = 3;
pub(crate) const QOR_ERR_INTERNAL: qor_status = 4;

pub(crate) const QOR_ID_SIZE: usize = 32;
pub(crate) const QOR_NODE_ID_SIZE: usize = 20;
pub(crate) const QOR_SHORT_ID_SIZE: usize = 20;
pub(crate) const QOR_SECRET_KEY_SIZE: usize = 32;
pub(crate) const QOR_PUBLIC_KEY_SIZE: usize = 48;
pub(crate) const QOR_SIGNATURE_SIZE: usize = 96;
pub(crate) const QOR_VOTE_MESSAGE_SIZE: usize = 226;
pub(crate) const QOR_CERT_HEADER_WIRE_SIZE: usize = 280;
pub(crate) const QOR_PROFILE_DIGEST_SIZE: usize = 48;
pub(crate) const QOR_NODE_ID_STRING_SIZE: usize = 41;
pub(crate) const QOR_NODE_ID_JSON_SIZE: usize = 43;

pub(crate) const QOR_TIER_AMBREL: u8 = 0;
pub(crate) const QOR_TIER_RUSK: u8 = 1;
pub(crate) const QOR_TIER_VESK: u8 = 2;
pub(crate) const QOR_TIER_ORRIN: u8 = 3;
pub(crate) const QOR_TIER_DALM: u8 = 4;
pub(crate) const QOR_QC_FINALITY: u8 = 1;
pub(crate) const QOR_QC_VERSION: u16 = 3;

pub(crate) const QOR_PROFILE_STRICT_PQ: c_int = 0;
pub(crate) const QOR_PROFILE_PERMISSIVE: c_int = 1;
pub(crate) const QOR_PROFILE_FIPS: c_int = 2;
pub(crate) const QOR_PROFILE_FORK_CLASSICAL_COMPAT_UNSAFE: c_int = 3;
pub(crate) const QOR_BRIDGE_PROFILE_STRICT_PQ: c_int = 0;
pub(crate) const QOR_BRIDGE_PROFILE_CLASSICAL_COMPAT: c_int = 1;

// The opaque types.
#[repr(C)]
pub(crate) struct qor_error {
    _opaque: [u8; 0],
}
#[repr(C)]
pub(crate) struct qor_cert {
    _opaque: [u8; 0],
}
#[repr(C)]
pub(crate) struct qor_key_table {
    _opaque: [u8; 0],
}
#[repr(C)]
pub(crate) struct qor_context {
    _opaque: [u8; 0],
}

#[repr(C)]
#[derive(Clone, Copy)]
pub(crate) struct qor_vote_position {
    pub chain_id: [u8; QOR_ID_SIZE],
    pub height: u64,
    pub round: u32,
    pub block_id: [u8; QOR_ID_SIZE],
    pub parent_id: [u8; QOR_ID_SIZE],
    pub canonical_id: [u8; QOR_ID_SIZE],
    pub parent_canonical_id: [u8; QOR_ID_SIZE],
    pub execution_state_root: [u8; QOR_ID_SIZE],
    pub payload_root: [u8; QOR_ID_SIZE],
    pub validator_set_root: [u8; QOR_ID_SIZE],
}

#[repr(C)]
#[derive(Clone, Copy)]
pub(crate) struct qor_cert_header {
    pub version: u16,
    pub qc_type: u8,
    pub tier: u8,
    pub threshold: u32,
    pub position: qor_vote_position,
}

/// The signature borrowed from the certificate.
#[repr(C)]
pub(crate) struct qor_vote {
    pub node_id: [u8; QOR_NODE_ID_SIZE],
    pub accept: bool,
    pub signature: *const u8,
    pub signature_len: u64,
}

/// The name and lists borrowed.
#[repr(C)]
pub(crate) struct qor_chain_security_profile {
    pub profile_id: u32,
    pub profile_name: *const c_char,
    pub profile_name_len: u64,
    pub profile_hash: [u8; QOR_PROFILE_DIGEST_SIZE],
    pub hash_suite_id: u8,
    pub identity_scheme_id: u8,
    pub finality_scheme_id: u8,
    pub high_value_scheme_id: u8,
    pub proof_policy_id: u8,
    pub allowed_proof_backends: *const u8,
    pub allowed_proof_backends_len: u64,
    pub allowed_proof_formats: *const u8,
    pub allowed_proof_formats_len: u64,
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

/// The name borrowed.
#[repr(C)]
pub(crate) struct qor_bridge_profile {
    pub profile_id: u32,
    pub name: *const c_char,
    pub name_len: u64,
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

const _: () = assert!(std::mem::size_of::<qor_vote_position>() == 272);
const _: () = assert!(std::mem::size_of::<qor_cert_header>() == 280);
const _: () = assert!(std::mem::size_of::<qor_vote>() == 40);
const _: () = assert!(std::mem::size_of::<qor_chain_security_profile>() == 136);
const _: () = assert!(std::mem::size_of::<qor_bridge_profile>() == 40);

extern "C" {
    pub(crate) fn qor_version() -> *const c_char;
    pub(crate) fn qor_abi_version() -> c_uint;
    pub(crate) fn qor_status_name(status: qor_status) -> *const c_char;
    pub(crate) fn qor_error_new() -> *mut qor_error;
    pub(crate) fn qor_error_free(err: *mut qor_error);
    pub(crate) fn qor_error_text(err: *const qor_error, len: *mut usize) -> *const c_char;

    pub(crate) fn qor_two_thirds_stake_floor(total: u64) -> u64;
    pub(crate) fn qor_half_stake_floor(total: u64) -> u64;
    pub(crate) fn qor_equal_stake_supermajority_threshold(n: i64) -> i64;
    pub(crate) fn qor_vesk_quorum(n: i64) -> i64;
    pub(crate) fn qor_vesk_signer_floor(n: i64) -> i64;
    pub(crate) fn qor_alpha_for_k(k: i64) -> i64;

    pub(crate) fn qor_vote_message(
        position: *const qor_vote_position,
        accept: bool,
        out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;

    pub(crate) fn qor_secret_key_from_seed(
        seed: *const u8,
        seed_len: usize,
        sk_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_secret_key_from_bytes(
        bytes: *const u8,
        len: usize,
        sk_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_public_key_from_secret_key(
        sk: *const u8,
        pk_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_sign(
        sk: *const u8,
        msg: *const u8,
        msg_len: usize,
        sig_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_verify(
        pk: *const u8,
        sig: *const u8,
        msg: *const u8,
        msg_len: usize,
        valid: *mut bool,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_public_key_from_bytes(
        bytes: *const u8,
        len: usize,
        pk_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_signature_from_bytes(
        bytes: *const u8,
        len: usize,
        sig_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_batch_verify(
        msg: *const u8,
        msg_len: usize,
        public_keys: *const u8,
        signatures: *const u8,
        count: usize,
        ctx: *mut qor_context,
        first_invalid: *mut usize,
        err: *mut qor_error,
    ) -> qor_status;

    pub(crate) fn qor_node_id_string(
        node_id: *const u8,
        out: *mut c_char,
        len: *mut usize,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_node_id_json(
        node_id: *const u8,
        out: *mut c_char,
        len: *mut usize,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_node_id_from_string(
        text: *const c_char,
        len: usize,
        node_id_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_node_id_unmarshal_json(
        json: *const c_char,
        len: usize,
        node_id: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_short_id_from_string(
        text: *const c_char,
        len: usize,
        short_id_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_short_id_from_prefixed_string(
        text: *const c_char,
        len: usize,
        prefix: *const c_char,
        prefix_len: usize,
        short_id_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_to_short_id(
        bytes: *const u8,
        len: usize,
        short_id_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cb58_encode(
        bytes: *const u8,
        len: usize,
        out: *mut c_char,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cb58_decode(
        text: *const c_char,
        len: usize,
        out: *mut u8,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_hex_decode(
        text: *const c_char,
        len: usize,
        out: *mut u8,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut qor_error,
    ) -> qor_status;

    pub(crate) fn qor_cert_unmarshal(
        wire: *const u8,
        wire_len: usize,
        out: *mut *mut qor_cert,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cert_new(
        header: *const qor_cert_header,
        out: *mut *mut qor_cert,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cert_add_vote(
        cert: *mut qor_cert,
        node_id: *const u8,
        accept: bool,
        signature: *const u8,
        signature_len: usize,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cert_free(cert: *mut qor_cert);
    pub(crate) fn qor_cert_get_header(
        cert: *const qor_cert,
        out: *mut qor_cert_header,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cert_vote_count(cert: *const qor_cert) -> usize;
    pub(crate) fn qor_cert_get_vote(
        cert: *const qor_cert,
        index: usize,
        out: *mut qor_vote,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cert_marshal(
        cert: *const qor_cert,
        out: *mut u8,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut qor_error,
    ) -> qor_status;

    pub(crate) fn qor_key_table_from_compressed(
        node_ids: *const u8,
        public_keys: *const u8,
        count: usize,
        out: *mut *mut qor_key_table,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_key_table_from_secret_keys(
        node_ids: *const u8,
        secret_keys: *const u8,
        count: usize,
        out: *mut *mut qor_key_table,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_key_table_free(table: *mut qor_key_table);
    pub(crate) fn qor_context_new(
        threads: c_uint,
        out: *mut *mut qor_context,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_context_free(ctx: *mut qor_context);
    pub(crate) fn qor_cert_verify(
        cert: *const qor_cert,
        table: *const qor_key_table,
        epoch_height: u64,
        ctx: *mut qor_context,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cert_verify_for_policy(
        cert: *const qor_cert,
        table: *const qor_key_table,
        epoch_height: u64,
        required_threshold: u32,
        accepted_tier: u8,
        ctx: *mut qor_context,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_cert_verify_many(
        certs: *const *const qor_cert,
        count: usize,
        table: *const qor_key_table,
        epoch_height: u64,
        required_threshold: u32,
        accepted_tier: u8,
        ctx: *mut qor_context,
        statuses: *mut qor_status,
        errors: *const *mut qor_error,
        err: *mut qor_error,
    ) -> qor_status;

    pub(crate) fn qor_profile_validate(
        profile: *const qor_chain_security_profile,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_profile_compute_hash(
        profile: *const qor_chain_security_profile,
        digest_out: *mut u8,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_bridge_profile_validate(
        profile: *const qor_bridge_profile,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_builtin_profile(
        which: c_int,
        out: *mut qor_chain_security_profile,
        err: *mut qor_error,
    ) -> qor_status;
    pub(crate) fn qor_builtin_bridge_profile(
        which: c_int,
        out: *mut qor_bridge_profile,
        err: *mut qor_error,
    ) -> qor_status;
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::mem::{size_of, MaybeUninit};
    use std::ptr::addr_of;

    /// The offset of each field named, in a value of type `$t` never read.
    macro_rules! offsets {
        ($t:ty: $($field:ident),+) => {{
            let value = MaybeUninit::<$t>::uninit();
            let base = value.as_ptr();
            // SAFETY: only the fields' addresses are taken; nothing is read.
            [$(unsafe { addr_of!((*base).$field) as usize - base as usize }),+]
        }};
    }

    // Every size and offset qor.h checks with QOR_LAYOUT.
    #[test]
    fn structs_have_the_layouts_the_header_pins() {
        assert_eq!(size_of::<qor_vote_position>(), 272);
        assert_eq!(
            offsets!(
                qor_vote_position: chain_id,
                height,
                round,
                block_id,
                parent_id,
                canonical_id,
                parent_canonical_id,
                execution_state_root,
                payload_root,
                validator_set_root
            ),
            [0, 32, 40, 44, 76, 108, 140, 172, 204, 236]
        );
        assert_eq!(size_of::<qor_cert_header>(), 280);
        assert_eq!(
            offsets!(qor_cert_header: version, qc_type, tier, threshold, position),
            [0, 2, 3, 4, 8]
        );
        assert_eq!(size_of::<qor_vote>(), 40);
        assert_eq!(
            offsets!(qor_vote: node_id, accept, signature, signature_len),
            [0, 20, 24, 32]
        );
        assert_eq!(size_of::<qor_chain_security_profile>(), 136);
        assert_eq!(
            offsets!(
                qor_chain_security_profile: profile_id,
                profile_name,
                profile_name_len,
                profile_hash,
                hash_suite_id,
                allowed_proof_backends,
                allowed_proof_backends_len,
                allowed_proof_formats,
                allowed_proof_formats_len,
                min_soundness_bits,
                require_transparent,
                wallet_scheme_id,
                forbid_ecdsa_wallets,
                require_typed_tx_auth
            ),
            [0, 8, 16, 24, 72, 80, 88, 96, 104, 112, 116, 123, 129, 133]
        );
        assert_eq!(size_of::<qor_bridge_profile>(), 40);
        assert_eq!(
            offsets!(
                qor_bridge_profile: profile_id,
                name,
                name_len,
                source_finality_scheme,
                allows_classical_admin,
                post_quantum_end_to_end
            ),
            [0, 8, 16, 24, 30, 35]
        );
    }
}
