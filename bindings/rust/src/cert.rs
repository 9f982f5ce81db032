//! Vote positions and the canonical vote message; quorum certificates, their encoding and their
//! verification against a committee's key table.

use std::borrow::Borrow;
use std::fmt;

use crate::bls::{PUBLIC_KEY_SIZE, SECRET_KEY_SIZE};
use crate::error::Result;
use crate::ffi;
use crate::ids::NodeID;

pub const ID_SIZE: usize = 32;
pub const VOTE_MESSAGE_SIZE: usize = 226;

/// The version every valid certificate carries.
pub const QC_VERSION: u16 = 3;
/// The certificate type of finality certificates, the only type that verifies.
pub const QC_FINALITY: u8 = 1;

/// A finality tier: any byte, five of them named. Verification accepts a certificate of tier
/// [`Tier::VESK`] or [`Tier::ORRIN`]. A header may hold any byte, and so may a policy's accepted
/// tier (the engine answers for every one, naming the unnamed "unknown"), so a tier is a byte with
/// names rather than a closed enum.
#[derive(Clone, Copy, Default, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Tier(pub u8);

impl Tier {
    pub const AMBREL: Tier = Tier(0);
    pub const RUSK: Tier = Tier(1);
    pub const VESK: Tier = Tier(2);
    pub const ORRIN: Tier = Tier(3);
    pub const DALM: Tier = Tier(4);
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

// The C interface's qor_vote_position and qor_cert_header, byte for byte (the offsets are
// checked by a test).
const _: () = assert!(std::mem::size_of::<VotePosition>() == 272);
const _: () = assert!(std::mem::size_of::<CertHeader>() == 280);

impl VotePosition {
    /// The 226-byte canonical vote message: the accept form when `accept` is true (the one every
    /// signer and verifier uses), else the reject form.
    #[must_use]
    pub fn vote_message(&self, accept: bool) -> [u8; VOTE_MESSAGE_SIZE] {
        ffi::vote_message(self, accept)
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
pub struct QuorumCert {
    raw: ffi::Cert,
}

impl QuorumCert {
    /// A certificate of `header` and `votes`, as given (nothing is checked until verification).
    ///
    /// # Errors
    ///
    /// Only a failure of the library itself (memory).
    pub fn new(header: &CertHeader, votes: &[Vote<'_>]) -> Result<QuorumCert> {
        ffi::Cert::new(header, votes).map(|raw| QuorumCert { raw })
    }

    /// UnmarshalBinary: the certificate encoded in `wire`. It checks the layout only, never
    /// validity.
    ///
    /// # Errors
    ///
    /// `QCHeaderTruncated`, `QCVoteTruncated`, `QCAcceptByte`, `QCSignatureLength` or
    /// `QCTrailingBytes`, the first fault deciding.
    pub fn unmarshal_binary(wire: &[u8]) -> Result<QuorumCert> {
        ffi::Cert::unmarshal(wire).map(|raw| QuorumCert { raw })
    }

    /// MarshalBinary: 280 bytes of header, then per vote its node ID, accept byte, 4-byte
    /// signature length and signature.
    ///
    /// # Errors
    ///
    /// `QCTooLarge` for 2^32 votes or more, or a signature of 2^32 bytes or more.
    pub fn marshal_binary(&self) -> Result<Vec<u8>> {
        self.raw.marshal()
    }

    #[must_use]
    pub fn header(&self) -> CertHeader {
        self.raw.header()
    }

    #[must_use]
    pub fn vote_count(&self) -> usize {
        self.raw.vote_count()
    }

    /// Vote `index`, its signature borrowed from the certificate; `None` beyond the last.
    #[must_use]
    pub fn vote(&self, index: usize) -> Option<Vote<'_>> {
        self.raw.vote(index)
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
        self.raw.verify(&table.raw, epoch_height, None)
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
        self.raw
            .verify_for_policy(&table.raw, epoch_height, policy, None)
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
}

fn verify_many(
    certs: &[&QuorumCert],
    table: &KeyTable,
    epoch_height: u64,
    policy: Policy,
    ctx: Option<&ffi::Context>,
) -> Result<Vec<Result<()>>> {
    let raws: Vec<&ffi::Cert> = certs.iter().map(|cert| &cert.raw).collect();
    ffi::Cert::verify_many(&raws, &table.raw, epoch_height, policy, ctx)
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
pub struct KeyTable {
    raw: ffi::KeyTable,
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
        let (nodes, keys) = split(keys);
        ffi::KeyTable::from_compressed(&nodes, &keys).map(|raw| KeyTable { raw })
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
        let (nodes, mut secrets) = split(keys);
        let table = ffi::KeyTable::from_secret_keys(&nodes, &secrets);
        ffi::wipe(&mut secrets);
        table.map(|raw| KeyTable { raw })
    }
}

impl fmt::Debug for KeyTable {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("KeyTable")
    }
}

/// The node IDs and the keys of `entries`, each back to back, as the C interface takes them.
fn split<I, const N: usize>(entries: I) -> (Vec<u8>, Vec<u8>)
where
    I: IntoIterator,
    I::Item: Borrow<(NodeID, [u8; N])>,
{
    let mut nodes = Vec::new();
    let mut keys = Vec::new();
    for entry in entries {
        let (node, key) = entry.borrow();
        nodes.extend_from_slice(&node.0);
        keys.extend_from_slice(key);
    }
    (nodes, keys)
}

/// Threads for verification work: `threads` threads a call may use, the calling thread among
/// them, so `threads - 1` are started (none for 0 or 1). They stop when the context is dropped.
/// Several threads may use one context at once; their calls take its threads in turn.
pub struct Context {
    raw: ffi::Context,
}

impl Context {
    /// # Errors
    ///
    /// `OutOfMemory` when the threads cannot be started.
    pub fn new(threads: u32) -> Result<Context> {
        ffi::Context::new(threads).map(|raw| Context { raw })
    }

    pub(crate) fn raw(&self) -> &ffi::Context {
        &self.raw
    }

    /// [`QuorumCert::verify`] with the signatures checked on the context's threads.
    ///
    /// # Errors
    ///
    /// As [`QuorumCert::verify`].
    pub fn verify(&self, cert: &QuorumCert, table: &KeyTable, epoch_height: u64) -> Result<()> {
        cert.raw.verify(&table.raw, epoch_height, Some(&self.raw))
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
        cert.raw
            .verify_for_policy(&table.raw, epoch_height, policy, Some(&self.raw))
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
        verify_many(certs, table, epoch_height, policy, Some(&self.raw))
    }
}

impl fmt::Debug for Context {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Context")
    }
}
