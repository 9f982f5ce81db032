//! qor from Rust: the consensus engine's certificate core (vote positions and the canonical vote
//! message, quorum certificates with their encoding and verification, threshold arithmetic,
//! BLS12-381 keys and signatures, node identifiers, chain security profiles), over the C
//! interface of `qor.h` and the shared library `libqor_capi`.
//!
//! Every fallible call returns [`Result`]: an [`Error`] carries the [`ErrorKind`] of the refusal
//! (one per sentinel error of the library) and the library's exact text. The types that own C
//! objects ([`QuorumCert`], [`KeyTable`], [`Context`]) free them when dropped; all three are
//! immutable once made and may be shared between threads.
//!
//! ```no_run
//! # fn main() -> qor::Result<()> {
//! # let (wire, committee): (Vec<u8>, Vec<(qor::NodeID, [u8; 48])>) = (vec![], vec![]);
//! let cert = qor::QuorumCert::unmarshal_binary(&wire)?;
//! let table = qor::KeyTable::from_compressed(&committee)?;
//! let policy = qor::Policy { required_threshold: 3, accepted_tier: qor::Tier::VESK };
//! cert.verify_for_policy(&table, 0, policy)?;
//! # Ok(())
//! # }
//! ```
#![deny(unsafe_op_in_unsafe_fn)]
#![warn(
    missing_debug_implementations,
    clippy::missing_errors_doc,
    clippy::missing_panics_doc,
    clippy::must_use_candidate
)]

// The modules, each using only those before it: `sys` declares the C interface and imports
// nothing of the crate; `call` makes calls through it; the rest are the API's types and functions.
mod sys;

mod error;

mod call;

mod context;
mod ids;
mod profile;
mod thresholds;

mod bls;

mod cert;

pub use bls::{
    batch_verify, PublicKey, SecretKey, Signature, PUBLIC_KEY_SIZE, SECRET_KEY_SIZE, SIGNATURE_SIZE,
};
pub use cert::{
    CertHeader, KeyTable, Policy, QuorumCert, Tier, Vote, VotePosition, ID_SIZE, QC_FINALITY,
    QC_VERSION, VOTE_MESSAGE_SIZE,
};
pub use context::Context;
pub use error::{Error, ErrorKind, Result};
pub use ids::{cb58_decode, cb58_encode, hex_decode, NodeID, ShortID, NODE_ID_SIZE, SHORT_ID_SIZE};
pub use profile::{
    BridgeProfile, BuiltinBridgeProfile, BuiltinProfile, ChainSecurityProfile, PROFILE_DIGEST_SIZE,
};
pub use thresholds::{
    alpha_for_k, equal_stake_supermajority_threshold, half_stake_floor, two_thirds_stake_floor,
    vesk_quorum, vesk_signer_floor,
};

/// The ABI version of the C interface this crate is written for; [`abi_version`] is that of the
/// library linked.
pub const ABI_VERSION: u32 = sys::QOR_ABI_VERSION;

/// The library's version ("0.1.0").
#[must_use]
pub fn version() -> &'static str {
    call::version()
}

/// The ABI version of the library linked: a library of another ABI than [`ABI_VERSION`] does not
/// fit this crate, whose first call into it panics then, saying so.
#[must_use]
pub fn abi_version() -> u32 {
    call::abi_version()
}

// The README's example compiles.
#[cfg(doctest)]
#[doc = include_str!("../README.md")]
struct ReadmeExample;
