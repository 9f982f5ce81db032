//! Node IDs and ShortIDs with their text forms; cb58 and hex decoding.

use std::fmt;
use std::str::FromStr;

use crate::error::{Error, Result};
use crate::ffi;

pub const NODE_ID_SIZE: usize = 20;
pub const SHORT_ID_SIZE: usize = 20;

/// A validator's 20-byte identifier; any 20 bytes are one. Node IDs order as unsigned byte
/// strings, the order a certificate's voters must follow. `Display` gives the text form
/// ("NodeID-" and the cb58 text of the bytes) and `parse` reads it.
#[repr(transparent)]
#[derive(Clone, Copy, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct NodeID(pub [u8; NODE_ID_SIZE]);

impl NodeID {
    /// The all-zero node ID.
    pub const EMPTY: NodeID = NodeID([0; NODE_ID_SIZE]);

    /// The JSON form (MarshalJSON): the text form in double quotes.
    #[must_use]
    pub fn to_json(&self) -> String {
        ffi::node_id_json(&self.0)
    }

    /// UnmarshalJSON on this node ID. `null` changes nothing; a quoted text form sets it. Of the
    /// refusals, a text of 9 bytes or fewer ([`ErrorKind::ShortNodeID`]) and one not in double
    /// quotes ([`ErrorKind::MissingQuotes`]) leave it as it was; any other sets it to
    /// [`NodeID::EMPTY`], as the engine does.
    ///
    /// # Errors
    ///
    /// [`ErrorKind::ShortNodeID`] and [`ErrorKind::MissingQuotes`] as above; the refusals of
    /// parsing a node ID (`str::parse`) for the text between the quotes.
    ///
    /// [`ErrorKind::ShortNodeID`]: crate::ErrorKind::ShortNodeID
    /// [`ErrorKind::MissingQuotes`]: crate::ErrorKind::MissingQuotes
    pub fn unmarshal_json(&mut self, json: &[u8]) -> Result<()> {
        ffi::node_id_unmarshal_json(json, &mut self.0)
    }
}

impl fmt::Display for NodeID {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&ffi::node_id_string(&self.0))
    }
}

impl fmt::Debug for NodeID {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "NodeID({})", self)
    }
}

impl FromStr for NodeID {
    type Err = Error;

    /// The node ID whose text form is `text`: the prefix "NodeID-" (else
    /// [`ErrorKind::MissingPrefix`](crate::ErrorKind::MissingPrefix)), then cb58 of 20 bytes.
    fn from_str(text: &str) -> Result<NodeID> {
        ffi::node_id_from_string(text).map(NodeID)
    }
}

/// A 20-byte identifier whose text form is the bare cb58 text of its bytes; `parse` reads it.
#[repr(transparent)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct ShortID(pub [u8; SHORT_ID_SIZE]);

impl ShortID {
    /// ToShortID: `bytes` as a short ID.
    ///
    /// # Errors
    ///
    /// A length other than 20 is [`ErrorKind::InvalidHashLen`](crate::ErrorKind::InvalidHashLen).
    pub fn from_bytes(bytes: &[u8]) -> Result<ShortID> {
        ffi::to_short_id(bytes).map(ShortID)
    }

    /// The ShortID whose cb58 text follows `prefix` in `text`.
    ///
    /// # Errors
    ///
    /// [`ErrorKind::MissingPrefix`](crate::ErrorKind::MissingPrefix) when `text` does not begin with
    /// `prefix`; then the refusals of parsing a short ID (`str::parse`) from the rest.
    pub fn from_prefixed_string(text: &str, prefix: &str) -> Result<ShortID> {
        ffi::short_id_from_prefixed_string(text, prefix).map(ShortID)
    }
}

impl FromStr for ShortID {
    type Err = Error;

    fn from_str(text: &str) -> Result<ShortID> {
        ffi::short_id_from_string(text).map(ShortID)
    }
}

/// The cb58 text of `bytes`: Base58 of the bytes and the last 4 bytes of their SHA-256.
///
/// # Errors
///
/// `EncodingOverFlow` for a payload longer than 2147483643 bytes.
pub fn cb58_encode(bytes: &[u8]) -> Result<String> {
    ffi::cb58_encode(bytes)
}

/// The payload of a cb58 text.
///
/// # Errors
///
/// In the order checked: a text that is no Base58
/// ([`ErrorKind::Base58Decoding`](crate::ErrorKind::Base58Decoding)), too short for a checksum
/// (`MissingChecksum`), a wrong checksum (`BadChecksum`).
pub fn cb58_decode(text: &str) -> Result<Vec<u8>> {
    ffi::cb58_decode(text)
}

/// The bytes of a hex text, digits in either case.
///
/// # Errors
///
/// [`ErrorKind::InvalidHex`](crate::ErrorKind::InvalidHex) for an odd length or another
/// character.
pub fn hex_decode(text: &str) -> Result<Vec<u8>> {
    ffi::hex_decode(text)
}
