//! Vote positions and the canonical vote message; quorum certificates, their encoding and their
//! verification against a committee's key table.

use std::borrow::Borrow;
use std::fmt;
use std::ptr::{self, NonNull};
use std::slice;

use crate::bls::{PUBLIC_KEY_SIZE, SECRET_KEY_SIZE, SIGNATURE_SIZE};
use crate::call::{call, check_abi, handle, length, must, variable, wipe, ErrorHolder};
use crate::context::{context_ptr, Context};
use crate::error::Result;
use crate::ids::{NodeID, NODE_ID_SIZE};
use crate::sys::{self, qor_cert, qor_key_table};

pub const ID_SIZE: usize = sys::QOR_ID_SIZE;
pub const VOTE_MESSAGE_SIZE: usize = sys::QOR_VOTE_MESSAGE_SIZE;

/// The version every valid certificate carries.
pub const QC_VERSION: u16 = sys::QOR_QC_VERSION;
/// The certificate type of finality certificates, the only type that verifies.
pub const QC_FINALITY: u8 = sys::QOR_QC_FINALITY;

/// A vote record of the encoding without its signature: node ID, accept byte, 4-byte length.
const VOTE_RECORD_SIZE: usize = NODE_ID_SIZE + 1 + 4;

/// A finality tier: any byte, five of them named. Verification accepts a certificate of tier
/// [`Tier::VESK`] or [`Tier::ORRIN`]. A header may hold any byte, and so may a policy's accepted
/// tier (the engine answers for every one, naming the unnamed "unknown"), so a tier is a byte with
/// names rather than a closed enum.
#[derive(Clone, Copy, Default, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Tier(pub u8);

impl Tier {
    pub const AMBREL: Tier = Tier(sys::QOR_TIER_AMBREL);
    pub const RUSK: Tier = Tier(sys::QOR_TIER_RUSK);
    pub const VESK: Tier = Tier(sys::QOR_TIER_VESK);
    pub const ORRIN: Tier = Tier(sys::QOR_TIER_ORRIN);
    pub const DALM: Tier = Tier(sys::QOR_TIER_DALM);
}

impl From<u8> for Tier {
    fn from(byte: u8) -> Tier {
        Tier(byte)
    }
}

impl From<Tier> for u8 {
    fn from(tier: Tier) -> u8 {
        tier.0
    }
}

impl fmt::Debug for Tier {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        const NAMES: [&str; 5] = ["AMBREL", "RUSK", "VESK", "ORRIN", "DALM"];
        match NAMES.get(usize::from(self.0)) {
            Some(name) => write!(f, "Tier::{}", name),
            None => write!(f, "Tier({})", self.0),
        }
    }
}

/// What a node requires of a certificate beyond its own claims: at least `required_threshold`
/// verified accept votes, at tier `accepted_tier`.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct Policy {
    pub required_threshold: u32,
    pub accepted_tier: Tier,
}

/// The position a vote binds; any values form a position. An all-zero `canonical_id` stands for
/// `block_id` in the vote message, an all-zero `parent_canonical_id` for `parent_id`.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub struct VotePosition {
    pub chain_id: [u8; ID_SIZE],
    pub height: u64,
    pub round: u32,
    pub block_id: [u8; ID_SIZE],
    pub parent_id: [u8; ID_SIZE],
    pub canonical_id: [u8; ID_SIZE],
    pub parent_canonical_id: [u8; ID_SIZE],
    pub execution_state_root: [u8; ID_SIZE],
    pub payload_root: [u8; ID_SIZE],
    pub validator_set_root: [u8; ID_SIZE],
}

impl VotePosition {
    /// The 226-byte canonical vote message: the accept form when `accept` is true (the one every
    /// signer and verifier uses), else the reject form.
    #[must_use]
    pub fn vote_message(&self, accept: bool) -> [u8; VOTE_MESSAGE_SIZE] {
        check_abi();
        let raw = self.raw();
        let mut out = [0u8; VOTE_MESSAGE_SIZE];
        // SAFETY: reads one qor_vote_position; writes 226 bytes.
        let status =
            unsafe { sys::qor_vote_message(&raw, accept, out.as_mut_ptr(), ptr::null_mut()) };
        must(status, "qor_vote_message");
        out
    }

    fn raw(&self) -> sys::qor_vote_position {
        sys::qor_vote_position {
            chain_id: self.chain_id,
            height: self.height,
            round: self.round,
            block_id: self.block_id,
            parent_id: self.parent_id,
            canonical_id: self.canonical_id,
            parent_canonical_id: self.parent_canonical_id,
            execution_state_root: self.execution_state_root,
            payload_root: self.payload_root,
            validator_set_root: self.validator_set_root,
        }
    }

    fn from_raw(raw: &sys::qor_vote_position) -> VotePosition {
        VotePosition {
            chain_id: raw.chain_id,
            height: raw.height,
            round: raw.round,
            block_id: raw.block_id,
            parent_id: raw.parent_id,
            canonical_id: raw.canonical_id,
            parent_canonical_id: raw.parent_canonical_id,
            execution_state_root: raw.execution_state_root,
            payload_root: raw.payload_root,
            validator_set_root: raw.validator_set_root,
        }
    }
}

/// A certificate's fields other than its votes, as held: any values.
#[repr(C)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, Hash)]
pub struct CertHeader {
    pub version: u16,
    pub qc_type: u8,
    pub tier: u8,
    /// The accept votes the certificate says it needs. Nobody signs this claim: a node judges a
    /// certificate against its own quorum with [`QuorumCert::verify_for_policy`].
    pub threshold: u32,
    pub position: VotePosition,
}

impl CertHeader {
    fn raw(&self) -> sys::qor_cert_header {
        sys::qor_cert_header {
            version: self.version,
            qc_type: self.qc_type,
            tier: self.tier,
            threshold: self.threshold,
            position: self.position.raw(),
        }
    }

    fn from_raw(raw: &sys::qor_cert_header) -> CertHeader {
        CertHeader {
            version: raw.version,
            qc_type: raw.qc_type,
            tier: raw.tier,
            threshold: raw.threshold,
            position: VotePosition::from_raw(&raw.position),
        }
    }
}

// The layouts of qor_vote_position and qor_cert_header, which the public records keep.
const _: () = assert!(std::mem::size_of::<VotePosition>() == 272);
const _: () = assert!(std::mem::size_of::<CertHeader>() == 280);

/// One vote of a certificate; its signature may have any length.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Vote<'a> {
    pub node_id: NodeID,
    pub accept: bool,
    pub signature: &'a [u8],
}

/// A quorum certificate: a header and votes in the order held. Immutable once made, so it may be
/// shared between threads.
///
/// Dropping it frees it, once: a certificate dropped cannot be used or dropped again,
///
/// ```compile_fail,E0382
/// let cert = qor::QuorumCert::new(&qor::CertHeader::default(), &[]).unwrap();
/// drop(cert);
/// cert.vote_count();
/// ```
///
/// and the votes it lends cannot outlive it.
///
/// ```compile_fail,E0597
/// let vote = {
///     let cert = qor::QuorumCert::unmarshal_binary(&[]).unwrap();
///     cert.vote(0)
/// };
/// ```
pub struct QuorumCert(NonNull<qor_cert>);

// SAFETY: a certificate is owned memory tied to no thread, and once made it is only read, which
// the C interface allows from several threads at once. This crate changes one only while making
// it, before anyone else sees it.
unsafe impl Send for QuorumCert {}
// SAFETY: as for Send.
unsafe impl Sync for QuorumCert {}

impl Drop for QuorumCert {
    fn drop(&mut self) {
        // SAFETY: made by qor_cert_new or qor_cert_unmarshal and freed only here.
        unsafe { sys::qor_cert_free(self.0.as_ptr()) }
    }
}

impl QuorumCert {
    /// A certificate of `header` and `votes`, as given (nothing is checked until verification).
    ///
    /// # Errors
    ///
    /// Only a failure of the library itself (memory).
    pub fn new(header: &CertHeader, votes: &[Vote<'_>]) -> Result<QuorumCert> {
        check_abi();
        let raw = header.raw();
        // SAFETY: reads one qor_cert_header; writes one handle.
        let cert = QuorumCert(handle(|out, err| unsafe {
            sys::qor_cert_new(&raw, out, err)
        })?);
        let holder = ErrorHolder::new()?;
        for vote in votes {
            // SAFETY: the certificate is ours alone; the node ID and signature are read (copied).
            holder.check(unsafe {
                sys::qor_cert_add_vote(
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

    /// UnmarshalBinary: the certificate encoded in `wire`. It checks the layout only, never
    /// validity.
    ///
    /// # Errors
    ///
    /// `QCHeaderTruncated`, `QCVoteTruncated`, `QCAcceptByte`, `QCSignatureLength` or
    /// `QCTrailingBytes`, the first fault deciding.
    pub fn unmarshal_binary(wire: &[u8]) -> Result<QuorumCert> {
        check_abi();
        // SAFETY: reads `wire`; writes one handle.
        handle(|out, err| unsafe { sys::qor_cert_unmarshal(wire.as_ptr(), wire.len(), out, err) })
            .map(QuorumCert)
    }

    /// MarshalBinary: 280 bytes of header, then per vote its node ID, accept byte, 4-byte
    /// signature length and signature.
    ///
    /// # Errors
    ///
    /// `QCTooLarge` for 2^32 votes or more, or a signature of 2^32 bytes or more.
    pub fn marshal_binary(&self) -> Result<Vec<u8>> {
        let guess = sys::QOR_CERT_HEADER_WIRE_SIZE
            + self.vote_count() * (VOTE_RECORD_SIZE + SIGNATURE_SIZE);
        // SAFETY: reads the certificate; writes at most `cap` bytes and the length.
        variable(guess, |out, cap, len, err| unsafe {
            sys::qor_cert_marshal(self.0.as_ptr(), out, cap, len, err)
        })
    }

    #[must_use]
    pub fn header(&self) -> CertHeader {
        // SAFETY: all zeros is a valid qor_cert_header (integers and bytes).
        let mut raw: sys::qor_cert_header = unsafe { std::mem::zeroed() };
        // SAFETY: reads the certificate; writes one qor_cert_header.
        let status =
            unsafe { sys::qor_cert_get_header(self.0.as_ptr(), &mut raw, ptr::null_mut()) };
        must(status, "qor_cert_get_header");
        CertHeader::from_raw(&raw)
    }

    #[must_use]
    pub fn vote_count(&self) -> usize {
        // SAFETY: reads the certificate.
        unsafe { sys::qor_cert_vote_count(self.0.as_ptr()) }
    }

    /// Vote `index`, its signature borrowed from the certificate; `None` beyond the last.
    #[must_use]
    pub fn vote(&self, index: usize) -> Option<Vote<'_>> {
        if index >= self.vote_count() {
            return None;
        }
        let mut raw = sys::qor_vote {
            node_id: [0; NODE_ID_SIZE],
            accept: false,
            signature: ptr::null(),
            signature_len: 0,
        };
        // SAFETY: reads the certificate; writes one qor_vote.
        let status =
            unsafe { sys::qor_cert_get_vote(self.0.as_ptr(), index, &mut raw, ptr::null_mut()) };
        must(status, "qor_cert_get_vote");
        let signature = if raw.signature.is_null() || raw.signature_len == 0 {
            &[][..]
        } else {
            // SAFETY: the signature lies in the certificate's memory, which stays unchanged while
            // `self` is borrowed: nothing changes a certificate once made.
            unsafe { slice::from_raw_parts(raw.signature, length(raw.signature_len)) }
        };
        Some(Vote {
            node_id: NodeID(raw.node_id),
            accept: raw.accept,
            signature,
        })
    }

    pub fn votes(&self) -> impl Iterator<Item = Vote<'_>> {
        (0..self.vote_count()).map_while(move |i| self.vote(i))
    }

    /// Verify: `Ok` when every vote is an accept vote by a distinct voter of `table`, signed over
    /// the position's accept message, and the votes reach the certificate's own threshold at
    /// tier Vesk or Orrin. The signatures are checked in one batch on the calling thread;
    /// [`Context::verify`] spreads them over a context's threads. The threshold and tier checked
    /// are the certificate's own claims: a node judges with [`QuorumCert::verify_for_policy`].
    ///
    /// # Errors
    ///
    /// The library's first refusal, in its order and with its text.
    pub fn verify(&self, table: &KeyTable, epoch_height: u64) -> Result<()> {
        self.judge(table, epoch_height, None, None)
    }

    /// VerifyForPolicy: [`QuorumCert::verify`], then the caller's policy.
    ///
    /// # Errors
    ///
    /// Verify's refusal first; then a `required_threshold` of 0 is `QCPolicyThresholdZero`, a
    /// tier other than `accepted_tier` `QCTierNotAccepted`, fewer verified accept votes than
    /// `required_threshold` `QCBelowRequiredThreshold`.
    pub fn verify_for_policy(
        &self,
        table: &KeyTable,
        epoch_height: u64,
        policy: Policy,
    ) -> Result<()> {
        self.judge(table, epoch_height, Some(policy), None)
    }

    /// [`QuorumCert::verify_for_policy`] of each of `certs` on the calling thread: one verdict
    /// per certificate, in order. [`Context::verify_many`] shares the work out over threads.
    ///
    /// # Errors
    ///
    /// The outer error is a failure to judge at all (memory).
    pub fn verify_many(
        certs: &[&QuorumCert],
        table: &KeyTable,
        epoch_height: u64,
        policy: Policy,
    ) -> Result<Vec<Result<()>>> {
        verify_many(certs, table, epoch_height, policy, None)
    }

    /// Verify, or VerifyForPolicy with a policy, on the context's threads or the calling one.
    fn judge(
        &self,
        table: &KeyTable,
        epoch_height: u64,
        policy: Option<Policy>,
        ctx: Option<&Context>,
    ) -> Result<()> {
        // SAFETY: reads the certificate and the table; the context is shared by design.
        call(|err| unsafe {
            match policy {
                None => sys::qor_cert_verify(
                    self.0.as_ptr(),
                    table.0.as_ptr(),
                    epoch_height,
                    context_ptr(ctx),
                    err,
                ),
                Some(policy) => sys::qor_cert_verify_for_policy(
                    self.0.as_ptr(),
                    table.0.as_ptr(),
                    epoch_height,
                    policy.required_threshold,
                    policy.accepted_tier.0,
                    context_ptr(ctx),
                    err,
                ),
            }
        })
    }
}

fn verify_many(
    certs: &[&QuorumCert],
    table: &KeyTable,
    epoch_height: u64,
    policy: Policy,
    ctx: Option<&Context>,
) -> Result<Vec<Result<()>>> {
    let pointers: Vec<*const qor_cert> = certs
        .iter()
        .map(|c| c.0.as_ptr() as *const qor_cert)
        .collect();
    let holders = certs
        .iter()
        .map(|_| ErrorHolder::new())
        .collect::<Result<Vec<_>>>()?;
    let errors: Vec<*mut sys::qor_error> = holders.iter().map(ErrorHolder::as_ptr).collect();
    let mut statuses = vec![sys::QOR_OK; certs.len()];
    // SAFETY: reads the certificates and the table; writes one status and one error per
    // certificate, each into its own holder.
    call(|err| unsafe {
        sys::qor_cert_verify_many(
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

impl fmt::Debug for QuorumCert {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("QuorumCert")
            .field("header", &self.header())
            .field("votes", &self.votes().collect::<Vec<_>>())
            .finish()
    }
}

/// A committee's public keys by node ID. Immutable once built: verification only reads it, so
/// one table may serve any number of threads at once. A table cannot be dropped while a
/// verification borrows it:
///
/// ```compile_fail,E0505
/// let table = qor::KeyTable::from_compressed(&[]).unwrap();
/// let cert = qor::QuorumCert::unmarshal_binary(&[]).unwrap();
/// std::thread::scope(|s| {
///     s.spawn(|| cert.verify(&table, 0));
///     drop(table);
/// });
/// ```
pub struct KeyTable(NonNull<qor_key_table>);

// SAFETY: the table is never changed after it is built; verification only reads it, from any
// number of threads at once.
unsafe impl Send for KeyTable {}
// SAFETY: as for Send.
unsafe impl Sync for KeyTable {}

impl Drop for KeyTable {
    fn drop(&mut self) {
        // SAFETY: made by a qor_key_table_from_ function and freed only here.
        unsafe { sys::qor_key_table_free(self.0.as_ptr()) }
    }
}

impl KeyTable {
    /// From node IDs and their compressed public keys, in order: a slice of pairs, or any
    /// iterator of them.
    ///
    /// # Errors
    ///
    /// A key that [`PublicKey::from_bytes`](crate::PublicKey::from_bytes) refuses ("chain: public
    /// key of node NodeID-...: " and its refusal, of that refusal's kind) and a node listed
    /// twice (`KeyTableDuplicateNode`).
    pub fn from_compressed<I>(keys: I) -> Result<KeyTable>
    where
        I: IntoIterator,
        I::Item: Borrow<(NodeID, [u8; PUBLIC_KEY_SIZE])>,
    {
        check_abi();
        let (nodes, keys, count) = split(keys);
        // SAFETY: reads `count` node IDs and `count` keys; writes one handle.
        handle(|out, err| unsafe {
            sys::qor_key_table_from_compressed(nodes.as_ptr(), keys.as_ptr(), count, out, err)
        })
        .map(KeyTable)
    }

    /// From node IDs and their secret keys' 32 bytes: the public key of each.
    ///
    /// # Errors
    ///
    /// Bytes that are no secret key give no public key, refused as `KeyTableAbsentKey`; a node
    /// listed twice is `KeyTableDuplicateNode`.
    pub fn from_secret_keys<I>(keys: I) -> Result<KeyTable>
    where
        I: IntoIterator,
        I::Item: Borrow<(NodeID, [u8; SECRET_KEY_SIZE])>,
    {
        check_abi();
        let (nodes, mut secrets, count) = split(keys);
        // SAFETY: reads `count` node IDs and `count` secret keys; writes one handle.
        let table = handle(|out, err| unsafe {
            sys::qor_key_table_from_secret_keys(nodes.as_ptr(), secrets.as_ptr(), count, out, err)
        });
        wipe(&mut secrets);
        table.map(KeyTable)
    }
}

impl fmt::Debug for KeyTable {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("KeyTable")
    }
}

/// The node IDs and the keys of `entries`, each back to back, as the C interface takes them, and
/// their number.
fn split<I, const N: usize>(entries: I) -> (Vec<u8>, Vec<u8>, usize)
where
    I: IntoIterator,
    I::Item: Borrow<(NodeID, [u8; N])>,
{
    let mut nodes = Vec::new();
    let mut keys = Vec::new();
    let mut count = 0;
    for entry in entries {
        let (node, key) = entry.borrow();
        nodes.extend_from_slice(&node.0);
        keys.extend_from_slice(key);
        count += 1;
    }
    (nodes, keys, count)
}

impl Context {
    /// [`QuorumCert::verify`] with the signatures checked on the context's threads.
    ///
    /// # Errors
    ///
    /// As [`QuorumCert::verify`].
    pub fn verify(&self, cert: &QuorumCert, table: &KeyTable, epoch_height: u64) -> Result<()> {
        cert.judge(table, epoch_height, None, Some(self))
    }

    /// [`QuorumCert::verify_for_policy`] with the signatures checked on the context's threads.
    ///
    /// # Errors
    ///
    /// As [`QuorumCert::verify_for_policy`].
    pub fn verify_for_policy(
        &self,
        cert: &QuorumCert,
        table: &KeyTable,
        epoch_height: u64,
        policy: Policy,
    ) -> Result<()> {
        cert.judge(table, epoch_height, Some(policy), Some(self))
    }

    /// [`QuorumCert::verify_many`], the work of all the certificates shared out over the
    /// context's threads.
    ///
    /// # Errors
    ///
    /// As [`QuorumCert::verify_many`].
    pub fn verify_many(
        &self,
        certs: &[&QuorumCert],
        table: &KeyTable,
        epoch_height: u64,
        policy: Policy,
    ) -> Result<Vec<Result<()>>> {
        verify_many(certs, table, epoch_height, policy, Some(self))
    }
}
