//! The C interface of qor.h, declared by hand and made safe: the one module of the crate that
//! holds `unsafe` code. Each function here takes references and slices, calls its C function and
//! turns the status and the error text into a `Result`; the handles own their C objects and free
//! them exactly once, when dropped.
//!
//! What makes each call sound is the header's contract: a pointer with a length is read only
//! during the call, a fixed-size output is written only on success, a variable-length one never
//! beyond the capacity given, and a handle stays valid until its `_free`.

use std::ffi::CStr;
use std::os::raw::{c_char, c_int, c_uint};
use std::ptr::{self, NonNull};
use std::slice;
use std::sync::atomic::{compiler_fence, AtomicU32, Ordering};
use std::sync::Once;

use crate::bls::{PUBLIC_KEY_SIZE, SECRET_KEY_SIZE, SIGNATURE_SIZE};
use crate::cert::{CertHeader, Policy, Vote, VotePosition, VOTE_MESSAGE_SIZE};
use crate::error::{Error, ErrorKind, Result};
use crate::ids::{NodeID, NODE_ID_SIZE, SHORT_ID_SIZE};
use crate::profile::{BridgeProfile, ChainSecurityProfile, PROFILE_DIGEST_SIZE};

type Status = c_int;
const OK: Status = 0;

const NODE_ID_STRING_SIZE: usize = 41;
const NODE_ID_JSON_SIZE: usize = 43;
const CERT_HEADER_WIRE_SIZE: usize = 280;
const VOTE_RECORD_SIZE: usize = NODE_ID_SIZE + 1 + 4;

// The opaque types of the header.
#[repr(C)]
struct QorError {
    _opaque: [u8; 0],
}
#[repr(C)]
struct QorCert {
    _opaque: [u8; 0],
}
#[repr(C)]
struct QorKeyTable {
    _opaque: [u8; 0],
}
#[repr(C)]
struct QorContext {
    _opaque: [u8; 0],
}

/// qor_vote.
#[repr(C)]
struct RawVote {
    node_id: [u8; NODE_ID_SIZE],
    accept: bool,
    signature: *const u8,
    signature_len: usize,
}

/// qor_chain_security_profile: the name and lists borrowed.
#[repr(C)]
struct RawChainProfile {
    profile_id: u32,
    profile_name: *const c_char,
    profile_name_len: usize,
    profile_hash: [u8; PROFILE_DIGEST_SIZE],
    hash_suite_id: u8,
    identity_scheme_id: u8,
    finality_scheme_id: u8,
    high_value_scheme_id: u8,
    proof_policy_id: u8,
    allowed_proof_backends: *const u8,
    allowed_proof_backends_len: usize,
    allowed_proof_formats: *const u8,
    allowed_proof_formats_len: usize,
    min_soundness_bits: u16,
    min_hash_output_bits: u16,
    require_transparent: bool,
    forbid_pairings: bool,
    forbid_kzg: bool,
    forbid_trusted_setup: bool,
    forbid_classical_snarks: bool,
    forbid_dev_proofs: bool,
    forbid_fallbacks: bool,
    wallet_scheme_id: u8,
    tx_scheme_id: u8,
    contract_auth_id: u8,
    key_exchange_id: u8,
    high_value_kem: u8,
    recovery_scheme_id: u8,
    forbid_ecdsa_wallets: bool,
    forbid_ecdsa_contract_auth: bool,
    forbid_bls_contract_auth: bool,
    forbid_classical_kem: bool,
    require_typed_tx_auth: bool,
}

/// qor_bridge_profile: the name borrowed.
#[repr(C)]
struct RawBridgeProfile {
    profile_id: u32,
    name: *const c_char,
    name_len: usize,
    source_finality_scheme: u8,
    dest_finality_scheme: u8,
    proof_policy_id: u8,
    bridge_admin_scheme: u8,
    bridge_pause_scheme: u8,
    hash_suite_id: u8,
    allows_classical_admin: bool,
    allows_bls_aggregate: bool,
    allows_kzg_commitment: bool,
    allows_groth16_wrap: bool,
    allows_pairing_precompile: bool,
    post_quantum_end_to_end: bool,
}

const _: () = assert!(std::mem::size_of::<RawVote>() == 40);
const _: () = assert!(std::mem::size_of::<RawChainProfile>() == 136);
const _: () = assert!(std::mem::size_of::<RawBridgeProfile>() == 40);

extern "C" {
    fn qor_version() -> *const c_char;
    fn qor_abi_version() -> c_uint;
    fn qor_status_name(status: Status) -> *const c_char;
    fn qor_error_new() -> *mut QorError;
    fn qor_error_free(err: *mut QorError);
    fn qor_error_text(err: *const QorError, len: *mut usize) -> *const c_char;

    fn qor_two_thirds_stake_floor(total: u64) -> u64;
    fn qor_half_stake_floor(total: u64) -> u64;
    fn qor_equal_stake_supermajority_threshold(n: i64) -> i64;
    fn qor_vesk_quorum(n: i64) -> i64;
    fn qor_vesk_signer_floor(n: i64) -> i64;
    fn qor_alpha_for_k(k: i64) -> i64;

    fn qor_vote_message(
        position: *const VotePosition,
        accept: bool,
        out: *mut u8,
        err: *mut QorError,
    ) -> Status;

    fn qor_secret_key_from_seed(
        seed: *const u8,
        seed_len: usize,
        sk_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_secret_key_from_bytes(
        bytes: *const u8,
        len: usize,
        sk_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_public_key_from_secret_key(sk: *const u8, pk_out: *mut u8, err: *mut QorError)
        -> Status;
    fn qor_sign(
        sk: *const u8,
        msg: *const u8,
        msg_len: usize,
        sig_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_verify(
        pk: *const u8,
        sig: *const u8,
        msg: *const u8,
        msg_len: usize,
        valid: *mut bool,
        err: *mut QorError,
    ) -> Status;
    fn qor_public_key_from_bytes(
        bytes: *const u8,
        len: usize,
        pk_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_signature_from_bytes(
        bytes: *const u8,
        len: usize,
        sig_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_batch_verify(
        msg: *const u8,
        msg_len: usize,
        public_keys: *const u8,
        signatures: *const u8,
        count: usize,
        ctx: *mut QorContext,
        first_invalid: *mut usize,
        err: *mut QorError,
    ) -> Status;

    fn qor_node_id_string(
        node_id: *const u8,
        out: *mut c_char,
        len: *mut usize,
        err: *mut QorError,
    ) -> Status;
    fn qor_node_id_json(
        node_id: *const u8,
        out: *mut c_char,
        len: *mut usize,
        err: *mut QorError,
    ) -> Status;
    fn qor_node_id_from_string(
        text: *const c_char,
        len: usize,
        node_id_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_node_id_unmarshal_json(
        json: *const c_char,
        len: usize,
        node_id: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_short_id_from_string(
        text: *const c_char,
        len: usize,
        short_id_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_short_id_from_prefixed_string(
        text: *const c_char,
        len: usize,
        prefix: *const c_char,
        prefix_len: usize,
        short_id_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_to_short_id(
        bytes: *const u8,
        len: usize,
        short_id_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_cb58_encode(
        bytes: *const u8,
        len: usize,
        out: *mut c_char,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut QorError,
    ) -> Status;
    fn qor_cb58_decode(
        text: *const c_char,
        len: usize,
        out: *mut u8,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut QorError,
    ) -> Status;
    fn qor_hex_decode(
        text: *const c_char,
        len: usize,
        out: *mut u8,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut QorError,
    ) -> Status;

    fn qor_cert_unmarshal(
        wire: *const u8,
        wire_len: usize,
        out: *mut *mut QorCert,
        err: *mut QorError,
    ) -> Status;
    fn qor_cert_new(
        header: *const CertHeader,
        out: *mut *mut QorCert,
        err: *mut QorError,
    ) -> Status;
    fn qor_cert_add_vote(
        cert: *mut QorCert,
        node_id: *const u8,
        accept: bool,
        signature: *const u8,
        signature_len: usize,
        err: *mut QorError,
    ) -> Status;
    fn qor_cert_free(cert: *mut QorCert);
    fn qor_cert_get_header(
        cert: *const QorCert,
        out: *mut CertHeader,
        err: *mut QorError,
    ) -> Status;
    fn qor_cert_vote_count(cert: *const QorCert) -> usize;
    fn qor_cert_get_vote(
        cert: *const QorCert,
        index: usize,
        out: *mut RawVote,
        err: *mut QorError,
    ) -> Status;
    fn qor_cert_marshal(
        cert: *const QorCert,
        out: *mut u8,
        out_cap: usize,
        out_len: *mut usize,
        err: *mut QorError,
    ) -> Status;

    fn qor_key_table_from_compressed(
        node_ids: *const u8,
        public_keys: *const u8,
        count: usize,
        out: *mut *mut QorKeyTable,
        err: *mut QorError,
    ) -> Status;
    fn qor_key_table_from_secret_keys(
        node_ids: *const u8,
        secret_keys: *const u8,
        count: usize,
        out: *mut *mut QorKeyTable,
        err: *mut QorError,
    ) -> Status;
    fn qor_key_table_free(table: *mut QorKeyTable);
    fn qor_context_new(threads: c_uint, out: *mut *mut QorContext, err: *mut QorError) -> Status;
    fn qor_context_free(ctx: *mut QorContext);
    fn qor_cert_verify(
        cert: *const QorCert,
        table: *const QorKeyTable,
        epoch_height: u64,
        ctx: *mut QorContext,
        err: *mut QorError,
    ) -> Status;
    fn qor_cert_verify_for_policy(
        cert: *const QorCert,
        table: *const QorKeyTable,
        epoch_height: u64,
        required_threshold: u32,
        accepted_tier: u8,
        ctx: *mut QorContext,
        err: *mut QorError,
    ) -> Status;
    fn qor_cert_verify_many(
        certs: *const *const QorCert,
        count: usize,
        table: *const QorKeyTable,
        epoch_height: u64,
        required_threshold: u32,
        accepted_tier: u8,
        ctx: *mut QorContext,
        statuses: *mut Status,
        errors: *const *mut QorError,
        err: *mut QorError,
    ) -> Status;

    fn qor_profile_validate(profile: *const RawChainProfile, err: *mut QorError) -> Status;
    fn qor_profile_compute_hash(
        profile: *const RawChainProfile,
        digest_out: *mut u8,
        err: *mut QorError,
    ) -> Status;
    fn qor_bridge_profile_validate(profile: *const RawBridgeProfile, err: *mut QorError) -> Status;
    fn qor_builtin_profile(which: c_int, out: *mut RawChainProfile, err: *mut QorError) -> Status;
    fn qor_builtin_bridge_profile(
        which: c_int,
        out: *mut RawBridgeProfile,
        err: *mut QorError,
    ) -> Status;
}

// ---- Statuses and error texts -------------------------------------------------------------------

/// A text of the library that lives for the process.
fn static_text(text: *const c_char) -> Option<&'static str> {
    if text.is_null() {
        return None;
    }
    // SAFETY: the library's version and status names are NUL-terminated and never freed.
    unsafe { CStr::from_ptr(text) }.to_str().ok()
}

pub(crate) fn version() -> &'static str {
    // SAFETY: takes nothing.
    static_text(unsafe { qor_version() }).unwrap_or("")
}

pub(crate) fn abi_version() -> u32 {
    // SAFETY: takes nothing.
    unsafe { qor_abi_version() }
}

pub(crate) fn status_name(status: i32) -> Option<&'static str> {
    // SAFETY: takes any number.
    static_text(unsafe { qor_status_name(status) })
}

// ---- The library's ABI, checked once ----------------------------------------------------------

static ABI_CHECKED: Once = Once::new();
static LINKED_ABI: AtomicU32 = AtomicU32::new(0);

/// Stops, at the first call into the library and at every one after it, when the library linked
/// has another ABI than this crate's: its structs and codes would not be the ones declared here.
/// Every entry point that makes something of the library's checks; a handle's own methods need
/// not, as the handle was made by a checked call.
fn check_abi() {
    ABI_CHECKED.call_once(|| LINKED_ABI.store(abi_version(), Ordering::Relaxed));
    if let Some(why) = abi_mismatch(LINKED_ABI.load(Ordering::Relaxed)) {
        panic!("{}", why);
    }
}

fn abi_mismatch(linked: u32) -> Option<String> {
    (linked != crate::ABI_VERSION).then(|| {
        format!(
            "qor: the linked libqor_capi has ABI version {}; this crate is written for ABI version {}",
            linked,
            crate::ABI_VERSION
        )
    })
}

/// Where calls leave their status and text: one qor_error, freed when dropped.
struct ErrorHolder(NonNull<QorError>);

impl ErrorHolder {
    fn new() -> Result<ErrorHolder> {
        // SAFETY: takes nothing; returns a new holder, or null when memory runs out.
        NonNull::new(unsafe { qor_error_new() })
            .map(ErrorHolder)
            .ok_or_else(Error::out_of_memory)
    }

    fn as_ptr(&self) -> *mut QorError {
        self.0.as_ptr()
    }

    /// `Ok` for QOR_OK, else the error of `status` with the text the call stored here.
    fn check(&self, status: Status) -> Result<()> {
        if status == OK {
            return Ok(());
        }
        let mut len = 0usize;
        // SAFETY: the holder is live; its text of `len` bytes stays valid until the holder is next
        // written or freed, and is copied before either.
        let text = unsafe {
            let text = qor_error_text(self.as_ptr(), &mut len);
            lossy(text.cast(), len)
        };
        Err(Error::from_status(status, text))
    }
}

impl Drop for ErrorHolder {
    fn drop(&mut self) {
        // SAFETY: made by qor_error_new and freed only here.
        unsafe { qor_error_free(self.as_ptr()) }
    }
}

/// One fallible call with a fresh error holder.
fn call(f: impl FnOnce(*mut QorError) -> Status) -> Result<()> {
    let holder = ErrorHolder::new()?;
    holder.check(f(holder.as_ptr()))
}

/// The status of a call that cannot fail for any input this crate passes: it would only on a bug
/// here or when memory runs out, and then it panics.
fn must(status: Status, function: &str) {
    if status != OK {
        panic!(
            "qor: {} failed with status {} ({})",
            function,
            status,
            status_name(status).unwrap_or("")
        );
    }
}

/// `len` bytes at `text`, copied into a string; none for a null pointer.
///
/// # Safety
/// A non-null `text` points to `len` readable bytes.
unsafe fn lossy(text: *const u8, len: usize) -> String {
    if text.is_null() || len == 0 {
        return String::new();
    }
    String::from_utf8_lossy(slice::from_raw_parts(text, len)).into_owned()
}

/// A fixed-size result, written by `f` on success.
fn fixed<const N: usize>(f: impl FnOnce(*mut u8, *mut QorError) -> Status) -> Result<[u8; N]> {
    let mut out = [0u8; N];
    call(|err| f(out.as_mut_ptr(), err))?;
    Ok(out)
}

/// A variable-length result: `f(out, capacity, &mut len, err)` writes it, or reports the length
/// it needs (QOR_ERR_BUFFER_TOO_SMALL) when `guess` bytes are too few.
fn variable(
    guess: usize,
    mut f: impl FnMut(*mut u8, usize, *mut usize, *mut QorError) -> Status,
) -> Result<Vec<u8>> {
    let holder = ErrorHolder::new()?;
    let mut out = vec![0u8; guess];
    let mut len = 0usize;
    let mut status = f(out.as_mut_ptr(), out.len(), &mut len, holder.as_ptr());
    if status == ErrorKind::BufferTooSmall as Status {
        out = vec![0u8; len];
        status = f(out.as_mut_ptr(), out.len(), &mut len, holder.as_ptr());
    }
    holder.check(status)?;
    out.truncate(len);
    Ok(out)
}

fn text_ptr(text: &str) -> *const c_char {
    text.as_ptr().cast()
}

fn ascii(bytes: Vec<u8>) -> String {
    String::from_utf8(bytes).unwrap_or_else(|e| String::from_utf8_lossy(e.as_bytes()).into_owned())
}

/// Overwrites `bytes` with zeros in a way the compiler keeps.
pub(crate) fn wipe(bytes: &mut [u8]) {
    for byte in bytes.iter_mut() {
        // SAFETY: `byte` is a valid, aligned, exclusive reference.
        unsafe { ptr::write_volatile(byte, 0) };
    }
    compiler_fence(Ordering::SeqCst);
}

// ---- Threshold arithmetic -----------------------------------------------------------------------

// SAFETY (all six): plain functions of integers.
pub(crate) fn two_thirds_stake_floor(total: u64) -> u64 {
    check_abi();
    unsafe { qor_two_thirds_stake_floor(total) }
}
pub(crate) fn half_stake_floor(total: u64) -> u64 {
    check_abi();
    unsafe { qor_half_stake_floor(total) }
}
pub(crate) fn equal_stake_supermajority_threshold(n: i64) -> i64 {
    check_abi();
    unsafe { qor_equal_stake_supermajority_threshold(n) }
}
pub(crate) fn vesk_quorum(n: i64) -> i64 {
    check_abi();
    unsafe { qor_vesk_quorum(n) }
}
pub(crate) fn vesk_signer_floor(n: i64) -> i64 {
    check_abi();
    unsafe { qor_vesk_signer_floor(n) }
}
pub(crate) fn alpha_for_k(k: i64) -> i64 {
    check_abi();
    unsafe { qor_alpha_for_k(k) }
}

// ---- The vote message, keys and signatures ------------------------------------------------------

pub(crate) fn vote_message(position: &VotePosition, accept: bool) -> [u8; VOTE_MESSAGE_SIZE] {
    check_abi();
    let mut out = [0u8; VOTE_MESSAGE_SIZE];
    // SAFETY: `position` has the layout of qor_vote_position; `out` holds 226 bytes.
    let status = unsafe { qor_vote_message(position, accept, out.as_mut_ptr(), ptr::null_mut()) };
    must(status, "qor_vote_message");
    out
}

pub(crate) fn secret_key_from_seed(seed: &[u8]) -> Result<[u8; SECRET_KEY_SIZE]> {
    check_abi();
    // SAFETY: reads `seed`; writes 32 bytes.
    fixed(|out, err| unsafe { qor_secret_key_from_seed(seed.as_ptr(), seed.len(), out, err) })
}

pub(crate) fn secret_key_from_bytes(bytes: &[u8]) -> Result<[u8; SECRET_KEY_SIZE]> {
    check_abi();
    // SAFETY: reads `bytes`; writes 32 bytes.
    fixed(|out, err| unsafe { qor_secret_key_from_bytes(bytes.as_ptr(), bytes.len(), out, err) })
}

/// The public key of a secret key that decodes.
pub(crate) fn public_key_from_secret_key(sk: &[u8; SECRET_KEY_SIZE]) -> [u8; PUBLIC_KEY_SIZE] {
    check_abi();
    let mut out = [0u8; PUBLIC_KEY_SIZE];
    // SAFETY: reads 32 bytes; writes 48.
    let status =
        unsafe { qor_public_key_from_secret_key(sk.as_ptr(), out.as_mut_ptr(), ptr::null_mut()) };
    must(status, "qor_public_key_from_secret_key");
    out
}

/// The signature under a secret key that decodes.
pub(crate) fn sign(sk: &[u8; SECRET_KEY_SIZE], msg: &[u8]) -> [u8; SIGNATURE_SIZE] {
    check_abi();
    let mut out = [0u8; SIGNATURE_SIZE];
    // SAFETY: reads 32 bytes and `msg`; writes 96 bytes.
    let status = unsafe {
        qor_sign(
            sk.as_ptr(),
            msg.as_ptr(),
            msg.len(),
            out.as_mut_ptr(),
            ptr::null_mut(),
        )
    };
    must(status, "qor_sign");
    out
}

pub(crate) fn verify(pk: &[u8; PUBLIC_KEY_SIZE], sig: &[u8; SIGNATURE_SIZE], msg: &[u8]) -> bool {
    check_abi();
    let mut valid = false;
    // SAFETY: reads 48 bytes, 96 bytes and `msg`; writes one bool.
    let status = unsafe {
        qor_verify(
            pk.as_ptr(),
            sig.as_ptr(),
            msg.as_ptr(),
            msg.len(),
            &mut valid,
            ptr::null_mut(),
        )
    };
    must(status, "qor_verify");
    valid
}

pub(crate) fn public_key_from_bytes(bytes: &[u8]) -> Result<[u8; PUBLIC_KEY_SIZE]> {
    check_abi();
    // SAFETY: reads `bytes`; writes 48 bytes.
    fixed(|out, err| unsafe { qor_public_key_from_bytes(bytes.as_ptr(), bytes.len(), out, err) })
}

pub(crate) fn signature_from_bytes(bytes: &[u8]) -> Result<[u8; SIGNATURE_SIZE]> {
    check_abi();
    // SAFETY: reads `bytes`; writes 96 bytes.
    fixed(|out, err| unsafe { qor_signature_from_bytes(bytes.as_ptr(), bytes.len(), out, err) })
}

/// `public_keys` and `signatures` back to back, as many of each.
pub(crate) fn batch_verify(
    msg: &[u8],
    public_keys: &[u8],
    signatures: &[u8],
    ctx: Option<&Context>,
) -> Result<usize> {
    check_abi();
    let count = public_keys.len() / PUBLIC_KEY_SIZE;
    assert!(
        public_keys.len() == count * PUBLIC_KEY_SIZE && signatures.len() == count * SIGNATURE_SIZE
    );
    let mut first_invalid = 0usize;
    // SAFETY: reads `msg`, `count` keys and `count` signatures; writes one size.
    call(|err| unsafe {
        qor_batch_verify(
            msg.as_ptr(),
            msg.len(),
            public_keys.as_ptr(),
            signatures.as_ptr(),
            count,
            context_ptr(ctx),
            &mut first_invalid,
            err,
        )
    })?;
    Ok(first_invalid)
}

// ---- Identifiers, cb58 and hex ------------------------------------------------------------------

pub(crate) fn node_id_string(node_id: &[u8; NODE_ID_SIZE]) -> String {
    check_abi();
    let mut out = [0u8; NODE_ID_STRING_SIZE];
    let mut len = 0usize;
    // SAFETY: reads 20 bytes; writes at most 41 and the length.
    let status = unsafe {
        qor_node_id_string(
            node_id.as_ptr(),
            out.as_mut_ptr().cast(),
            &mut len,
            ptr::null_mut(),
        )
    };
    must(status, "qor_node_id_string");
    ascii(out[..len.min(NODE_ID_STRING_SIZE)].to_vec())
}

pub(crate) fn node_id_json(node_id: &[u8; NODE_ID_SIZE]) -> String {
    check_abi();
    let mut out = [0u8; NODE_ID_JSON_SIZE];
    let mut len = 0usize;
    // SAFETY: reads 20 bytes; writes at most 43 and the length.
    let status = unsafe {
        qor_node_id_json(
            node_id.as_ptr(),
            out.as_mut_ptr().cast(),
            &mut len,
            ptr::null_mut(),
        )
    };
    must(status, "qor_node_id_json");
    ascii(out[..len.min(NODE_ID_JSON_SIZE)].to_vec())
}

pub(crate) fn node_id_from_string(text: &str) -> Result<[u8; NODE_ID_SIZE]> {
    check_abi();
    // SAFETY: reads `text`; writes 20 bytes.
    fixed(|out, err| unsafe { qor_node_id_from_string(text_ptr(text), text.len(), out, err) })
}

pub(crate) fn node_id_unmarshal_json(json: &[u8], node_id: &mut [u8; NODE_ID_SIZE]) -> Result<()> {
    check_abi();
    // SAFETY: reads `json`; reads and writes the 20 bytes of `node_id`.
    call(|err| unsafe {
        qor_node_id_unmarshal_json(json.as_ptr().cast(), json.len(), node_id.as_mut_ptr(), err)
    })
}

pub(crate) fn short_id_from_string(text: &str) -> Result<[u8; SHORT_ID_SIZE]> {
    check_abi();
    // SAFETY: reads `text`; writes 20 bytes.
    fixed(|out, err| unsafe { qor_short_id_from_string(text_ptr(text), text.len(), out, err) })
}

pub(crate) fn short_id_from_prefixed_string(
    text: &str,
    prefix: &str,
) -> Result<[u8; SHORT_ID_SIZE]> {
    check_abi();
    // SAFETY: reads `text` and `prefix`; writes 20 bytes.
    fixed(|out, err| unsafe {
        qor_short_id_from_prefixed_string(
            text_ptr(text),
            text.len(),
            text_ptr(prefix),
            prefix.len(),
            out,
            err,
        )
    })
}

pub(crate) fn to_short_id(bytes: &[u8]) -> Result<[u8; SHORT_ID_SIZE]> {
    check_abi();
    // SAFETY: reads `bytes`; writes 20 bytes.
    fixed(|out, err| unsafe { qor_to_short_id(bytes.as_ptr(), bytes.len(), out, err) })
}

pub(crate) fn cb58_encode(bytes: &[u8]) -> Result<String> {
    check_abi();
    // 2 * len + 8 bytes always hold the text.
    let guess = bytes.len().saturating_mul(2).saturating_add(8);
    // SAFETY: reads `bytes`; writes at most `cap` bytes and the length.
    variable(guess, |out, cap, len, err| unsafe {
        qor_cb58_encode(bytes.as_ptr(), bytes.len(), out.cast(), cap, len, err)
    })
    .map(ascii)
}

pub(crate) fn cb58_decode(text: &str) -> Result<Vec<u8>> {
    check_abi();
    // SAFETY: reads `text`; writes at most `cap` bytes and the length.
    variable(text.len(), |out, cap, len, err| unsafe {
        qor_cb58_decode(text_ptr(text), text.len(), out, cap, len, err)
    })
}

pub(crate) fn hex_decode(text: &str) -> Result<Vec<u8>> {
    check_abi();
    // SAFETY: reads `text`; writes at most `cap` bytes and the length.
    variable(text.len() / 2, |out, cap, len, err| unsafe {
        qor_hex_decode(text_ptr(text), text.len(), out, cap, len, err)
    })
}

// ---- Handles ------------------------------------------------------------------------------------

/// A handle made by `f(&mut out, err)`.
fn handle<T>(f: impl FnOnce(*mut *mut T, *mut QorError) -> Status) -> Result<NonNull<T>> {
    let mut out = ptr::null_mut();
    call(|err| f(&mut out, err))?;
    NonNull::new(out).ok_or_else(|| {
        Error::from_status(
            ErrorKind::Internal as i32,
            "a call succeeded and made no handle".into(),
        )
    })
}

/// A certificate. This crate changes one only while making it, before anyone else sees it.
pub(crate) struct Cert(NonNull<QorCert>);

// SAFETY: a certificate is owned memory tied to no thread, and once made it is only read, which
// the C interface allows from several threads at once.
unsafe impl Send for Cert {}
unsafe impl Sync for Cert {}

impl Drop for Cert {
    fn drop(&mut self) {
        // SAFETY: made by qor_cert_new or qor_cert_unmarshal and freed only here.
        unsafe { qor_cert_free(self.0.as_ptr()) }
    }
}

impl Cert {
    pub(crate) fn new(header: &CertHeader, votes: &[Vote<'_>]) -> Result<Cert> {
        check_abi();
        // SAFETY: `header` has the layout of qor_cert_header.
        let cert = Cert(handle(|out, err| unsafe {
            qor_cert_new(header, out, err)
        })?);
        let holder = ErrorHolder::new()?;
        for vote in votes {
            // SAFETY: the certificate is ours alone; the node ID and signature are read (copied).
            holder.check(unsafe {
                qor_cert_add_vote(
                    cert.0.as_ptr(),
                    vote.node_id.0.as_ptr(),
                    vote.accept,
                    vote.signature.as_ptr(),
                    vote.signature.len(),
                    holder.as_ptr(),
                )
            })?;
        }
        Ok(cert)
    }

    pub(crate) fn unmarshal(wire: &[u8]) -> Result<Cert> {
        check_abi();
        // SAFETY: reads `wire`.
        handle(|out, err| unsafe { qor_cert_unmarshal(wire.as_ptr(), wire.len(), out, err) })
            .map(Cert)
    }

    pub(crate) fn marshal(&self) -> Result<Vec<u8>> {
        let guess = CERT_HEADER_WIRE_SIZE + self.vote_count() * (VOTE_RECORD_SIZE + SIGNATURE_SIZE);
        // SAFETY: reads the certificate; writes at most `cap` bytes and the length.
        variable(guess, |out, cap, len, err| unsafe {
            qor_cert_marshal(self.0.as_ptr(), out, cap, len, err)
        })
    }

    pub(crate) fn header(&self) -> CertHeader {
        let mut out = CertHeader::default();
        // SAFETY: reads the certificate; writes one qor_cert_header.
        let status = unsafe { qor_cert_get_header(self.0.as_ptr(), &mut out, ptr::null_mut()) };
        must(status, "qor_cert_get_header");
        out
    }

    pub(crate) fn vote_count(&self) -> usize {
        // SAFETY: reads the certificate.
        unsafe { qor_cert_vote_count(self.0.as_ptr()) }
    }

    pub(crate) fn vote(&self, index: usize) -> Option<Vote<'_>> {
        if index >= self.vote_count() {
            return None;
        }
        let mut raw = RawVote {
            node_id: [0; NODE_ID_SIZE],
            accept: false,
            signature: ptr::null(),
            signature_len: 0,
        };
        // SAFETY: reads the certificate; writes one qor_vote.
        let status =
            unsafe { qor_cert_get_vote(self.0.as_ptr(), index, &mut raw, ptr::null_mut()) };
        must(status, "qor_cert_get_vote");
        let signature = if raw.signature.is_null() || raw.signature_len == 0 {
            &[][..]
        } else {
            // SAFETY: the signature lies in the certificate's memory, which stays unchanged while
            // `self` is borrowed: nothing changes a certificate once made.
            unsafe { slice::from_raw_parts(raw.signature, raw.signature_len) }
        };
        Some(Vote {
            node_id: NodeID(raw.node_id),
            accept: raw.accept,
            signature,
        })
    }

    pub(crate) fn verify(
        &self,
        table: &KeyTable,
        epoch_height: u64,
        ctx: Option<&Context>,
    ) -> Result<()> {
        // SAFETY: reads the certificate and the table; the context is shared by design.
        call(|err| unsafe {
            qor_cert_verify(
                self.0.as_ptr(),
                table.0.as_ptr(),
                epoch_height,
                context_ptr(ctx),
                err,
            )
        })
    }

    pub(crate) fn verify_for_policy(
        &self,
        table: &KeyTable,
        epoch_height: u64,
        policy: Policy,
        ctx: Option<&Context>,
    ) -> Result<()> {
        // SAFETY: as for verify.
        call(|err| unsafe {
            qor_cert_verify_for_policy(
                self.0.as_ptr(),
                table.0.as_ptr(),
                epoch_height,
                policy.required_threshold,
                policy.accepted_tier.0,
                context_ptr(ctx),
                err,
            )
        })
    }

    pub(crate) fn verify_many(
        certs: &[&Cert],
        table: &KeyTable,
        epoch_height: u64,
        policy: Policy,
        ctx: Option<&Context>,
    ) -> Result<Vec<Result<()>>> {
        let pointers: Vec<*const QorCert> = certs
            .iter()
            .map(|c| c.0.as_ptr() as *const QorCert)
            .collect();
        let holders = certs
            .iter()
            .map(|_| ErrorHolder::new())
            .collect::<Result<Vec<_>>>()?;
        let errors: Vec<*mut QorError> = holders.iter().map(ErrorHolder::as_ptr).collect();
        let mut statuses = vec![OK; certs.len()];
        // SAFETY: reads the certificates and the table; writes one status and one error per
        // certificate, each into its own holder.
        call(|err| unsafe {
            qor_cert_verify_many(
                pointers.as_ptr(),
                pointers.len(),
                table.0.as_ptr(),
                epoch_height,
                policy.required_threshold,
                policy.accepted_tier.0,
                context_ptr(ctx),
                statuses.as_mut_ptr(),
                errors.as_ptr(),
                err,
            )
        })?;
        Ok(statuses
            .iter()
            .zip(&holders)
            .map(|(&status, holder)| holder.check(status))
            .collect())
    }
}

/// A committee's key table: immutable once built.
pub(crate) struct KeyTable(NonNull<QorKeyTable>);

// SAFETY: the table is never changed after it is built; verification only reads it, from any
// number of threads at once.
unsafe impl Send for KeyTable {}
unsafe impl Sync for KeyTable {}

impl Drop for KeyTable {
    fn drop(&mut self) {
        // SAFETY: made by a qor_key_table_from_ function and freed only here.
        unsafe { qor_key_table_free(self.0.as_ptr()) }
    }
}

impl KeyTable {
    /// `node_ids` 20 bytes each and `public_keys` 48 bytes each, as many of each.
    pub(crate) fn from_compressed(node_ids: &[u8], public_keys: &[u8]) -> Result<KeyTable> {
        check_abi();
        let count = node_ids.len() / NODE_ID_SIZE;
        assert!(
            node_ids.len() == count * NODE_ID_SIZE && public_keys.len() == count * PUBLIC_KEY_SIZE
        );
        // SAFETY: reads `count` node IDs and keys.
        handle(|out, err| unsafe {
            qor_key_table_from_compressed(node_ids.as_ptr(), public_keys.as_ptr(), count, out, err)
        })
        .map(KeyTable)
    }

    /// `node_ids` 20 bytes each and `secret_keys` 32 bytes each, as many of each.
    pub(crate) fn from_secret_keys(node_ids: &[u8], secret_keys: &[u8]) -> Result<KeyTable> {
        check_abi();
        let count = node_ids.len() / NODE_ID_SIZE;
        assert!(
            node_ids.len() == count * NODE_ID_SIZE && secret_keys.len() == count * SECRET_KEY_SIZE
        );
        // SAFETY: reads `count` node IDs and secret keys.
        handle(|out, err| unsafe {
            qor_key_table_from_secret_keys(node_ids.as_ptr(), secret_keys.as_ptr(), count, out, err)
        })
        .map(KeyTable)
    }
}

/// Threads for verification work.
pub(crate) struct Context(NonNull<QorContext>);

// SAFETY: several threads may use one context at once (their calls take its threads in turn), and
// it may be freed by any thread once no call uses it, which dropping guarantees.
unsafe impl Send for Context {}
unsafe impl Sync for Context {}

impl Drop for Context {
    fn drop(&mut self) {
        // SAFETY: made by qor_context_new and freed only here.
        unsafe { qor_context_free(self.0.as_ptr()) }
    }
}

impl Context {
    pub(crate) fn new(threads: u32) -> Result<Context> {
        check_abi();
        // SAFETY: writes one handle.
        handle(|out, err| unsafe { qor_context_new(threads, out, err) }).map(Context)
    }
}

fn context_ptr(ctx: Option<&Context>) -> *mut QorContext {
    ctx.map_or(ptr::null_mut(), |c| c.0.as_ptr())
}

// ---- Profiles -----------------------------------------------------------------------------------

/// `profile` as the C interface reads it, borrowing its name and lists: use it while `profile`
/// lives.
fn raw_profile(p: &ChainSecurityProfile) -> RawChainProfile {
    RawChainProfile {
        profile_id: p.profile_id,
        profile_name: text_ptr(&p.profile_name),
        profile_name_len: p.profile_name.len(),
        profile_hash: p.profile_hash,
        hash_suite_id: p.hash_suite_id,
        identity_scheme_id: p.identity_scheme_id,
        finality_scheme_id: p.finality_scheme_id,
        high_value_scheme_id: p.high_value_scheme_id,
        proof_policy_id: p.proof_policy_id,
        allowed_proof_backends: p.allowed_proof_backends.as_ptr(),
        allowed_proof_backends_len: p.allowed_proof_backends.len(),
        allowed_proof_formats: p.allowed_proof_formats.as_ptr(),
        allowed_proof_formats_len: p.allowed_proof_formats.len(),
        min_soundness_bits: p.min_soundness_bits,
        min_hash_output_bits: p.min_hash_output_bits,
        require_transparent: p.require_transparent,
        forbid_pairings: p.forbid_pairings,
        forbid_kzg: p.forbid_kzg,
        forbid_trusted_setup: p.forbid_trusted_setup,
        forbid_classical_snarks: p.forbid_classical_snarks,
        forbid_dev_proofs: p.forbid_dev_proofs,
        forbid_fallbacks: p.forbid_fallbacks,
        wallet_scheme_id: p.wallet_scheme_id,
        tx_scheme_id: p.tx_scheme_id,
        contract_auth_id: p.contract_auth_id,
        key_exchange_id: p.key_exchange_id,
        high_value_kem: p.high_value_kem,
        recovery_scheme_id: p.recovery_scheme_id,
        forbid_ecdsa_wallets: p.forbid_ecdsa_wallets,
        forbid_ecdsa_contract_auth: p.forbid_ecdsa_contract_auth,
        forbid_bls_contract_auth: p.forbid_bls_contract_auth,
        forbid_classical_kem: p.forbid_classical_kem,
        require_typed_tx_auth: p.require_typed_tx_auth,
    }
}

fn raw_bridge_profile(p: &BridgeProfile) -> RawBridgeProfile {
    RawBridgeProfile {
        profile_id: p.profile_id,
        name: text_ptr(&p.name),
        name_len: p.name.len(),
        source_finality_scheme: p.source_finality_scheme,
        dest_finality_scheme: p.dest_finality_scheme,
        proof_policy_id: p.proof_policy_id,
        bridge_admin_scheme: p.bridge_admin_scheme,
        bridge_pause_scheme: p.bridge_pause_scheme,
        hash_suite_id: p.hash_suite_id,
        allows_classical_admin: p.allows_classical_admin,
        allows_bls_aggregate: p.allows_bls_aggregate,
        allows_kzg_commitment: p.allows_kzg_commitment,
        allows_groth16_wrap: p.allows_groth16_wrap,
        allows_pairing_precompile: p.allows_pairing_precompile,
        post_quantum_end_to_end: p.post_quantum_end_to_end,
    }
}

/// `len` bytes at `items`, copied; none for a null pointer.
///
/// # Safety
/// A non-null `items` points to `len` readable bytes.
unsafe fn copied(items: *const u8, len: usize) -> Vec<u8> {
    if items.is_null() || len == 0 {
        return Vec::new();
    }
    slice::from_raw_parts(items, len).to_vec()
}

pub(crate) fn profile_validate(profile: &ChainSecurityProfile) -> Result<()> {
    check_abi();
    let raw = raw_profile(profile);
    // SAFETY: reads `raw` and what it borrows from `profile`, which outlives the call.
    call(|err| unsafe { qor_profile_validate(&raw, err) })
}

pub(crate) fn profile_compute_hash(
    profile: &ChainSecurityProfile,
) -> Result<[u8; PROFILE_DIGEST_SIZE]> {
    check_abi();
    let raw = raw_profile(profile);
    // SAFETY: as for profile_validate; writes 48 bytes.
    fixed(|out, err| unsafe { qor_profile_compute_hash(&raw, out, err) })
}

pub(crate) fn bridge_profile_validate(profile: &BridgeProfile) -> Result<()> {
    check_abi();
    let raw = raw_bridge_profile(profile);
    // SAFETY: reads `raw` and the name it borrows from `profile`, which outlives the call.
    call(|err| unsafe { qor_bridge_profile_validate(&raw, err) })
}

/// The built-in profile `which`, a selector the C interface knows.
pub(crate) fn builtin_profile(which: i32) -> ChainSecurityProfile {
    check_abi();
    // SAFETY: all zeros is a valid RawChainProfile (null pointers, zero integers, false).
    let mut raw: RawChainProfile = unsafe { std::mem::zeroed() };
    // SAFETY: writes one qor_chain_security_profile whose pointers live for the process.
    let status = unsafe { qor_builtin_profile(which, &mut raw, ptr::null_mut()) };
    must(status, "qor_builtin_profile");
    // SAFETY: the name and lists point to as many bytes as their lengths say, for the process.
    let (profile_name, allowed_proof_backends, allowed_proof_formats) = unsafe {
        (
            lossy(raw.profile_name.cast(), raw.profile_name_len),
            copied(raw.allowed_proof_backends, raw.allowed_proof_backends_len),
            copied(raw.allowed_proof_formats, raw.allowed_proof_formats_len),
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

/// The built-in bridge profile `which`, a selector the C interface knows.
pub(crate) fn builtin_bridge_profile(which: i32) -> BridgeProfile {
    check_abi();
    // SAFETY: all zeros is a valid RawBridgeProfile.
    let mut raw: RawBridgeProfile = unsafe { std::mem::zeroed() };
    // SAFETY: writes one qor_bridge_profile whose name lives for the process.
    let status = unsafe { qor_builtin_bridge_profile(which, &mut raw, ptr::null_mut()) };
    must(status, "qor_builtin_bridge_profile");
    BridgeProfile {
        profile_id: raw.profile_id,
        // SAFETY: the name points to `name_len` bytes, for the process.
        name: unsafe { lossy(raw.name.cast(), raw.name_len) },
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

#[cfg(test)]
mod tests {
    use super::*;
    use std::ptr::addr_of;

    macro_rules! offset {
        ($value:expr, $field:ident) => {
            addr_of!($value.$field) as usize - addr_of!($value) as usize
        };
    }

    #[test]
    fn a_library_of_another_abi_is_refused_with_a_clear_message() {
        assert_eq!(abi_mismatch(crate::ABI_VERSION), None);
        assert_eq!(
            abi_mismatch(2).as_deref(),
            Some("qor: the linked libqor_capi has ABI version 2; this crate is written for ABI version 1")
        );
        check_abi(); // the library these tests link is of this crate's ABI
    }

    #[test]
    fn structs_have_the_layouts_the_header_pins() {
        let position = VotePosition::default();
        assert_eq!(
            [
                offset!(position, height),
                offset!(position, round),
                offset!(position, block_id)
            ],
            [32, 40, 44]
        );
        assert_eq!(offset!(position, validator_set_root), 44 + 6 * 32);
        let header = CertHeader::default();
        assert_eq!(
            [
                offset!(header, qc_type),
                offset!(header, tier),
                offset!(header, threshold),
                offset!(header, position)
            ],
            [2, 3, 4, 8]
        );
        let vote = RawVote {
            node_id: [0; 20],
            accept: false,
            signature: ptr::null(),
            signature_len: 0,
        };
        assert_eq!(
            [
                offset!(vote, accept),
                offset!(vote, signature),
                offset!(vote, signature_len)
            ],
            [20, 24, 32]
        );
        let profile = raw_profile(&ChainSecurityProfile::builtin(
            crate::BuiltinProfile::StrictPQ,
        ));
        assert_eq!(
            [
                offset!(profile, profile_name),
                offset!(profile, profile_name_len),
                offset!(profile, profile_hash),
                offset!(profile, hash_suite_id),
                offset!(profile, allowed_proof_backends),
                offset!(profile, allowed_proof_formats),
                offset!(profile, min_soundness_bits),
                offset!(profile, require_transparent),
                offset!(profile, wallet_scheme_id),
                offset!(profile, forbid_ecdsa_wallets),
            ],
            [8, 16, 24, 72, 80, 96, 112, 116, 123, 129]
        );
        let bridge = raw_bridge_profile(&BridgeProfile::builtin(
            crate::BuiltinBridgeProfile::StrictPQ,
        ));
        assert_eq!(
            [
                offset!(bridge, name),
                offset!(bridge, name_len),
                offset!(bridge, source_finality_scheme),
                offset!(bridge, allows_classical_admin)
            ],
            [8, 16, 24, 30]
        );
    }
}
