//! Node IDs and ShortIDs with their text forms; cb58 and hex decoding.

use std::fmt;
use std::ptr;
use std::str::FromStr;

use crate::call::{ascii, call, check_abi, fixed, must, text_ptr, variable};
use crate::error::{Error, Result};
use crate::sys::{self, qor_error, qor_status};

pub const NODE_ID_SIZE: usize = sys::QOR_NODE_ID_SIZE;
pub const SHORT_ID_SIZE: usize = sys::QOR_SHORT_ID_SIZE;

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
        // SAFETY: reads 20 bytes; writes at most 43 and the length.
        text_form::<{ sys::QOR_NODE_ID_JSON_SIZE }>("qor_node_id_json", |out, len| unsafe {
            sys::qor_node_id_json(self.0.as_ptr(), out, len, ptr::null_mut())
        })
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
        check_abi();
        // SAFETY: reads `json`; reads and writes the 20 bytes of the node ID.
        call(|err| unsafe {
            sys::qor_node_id_unmarshal_json(
                json.as_ptr().cast(),
                json.len(),
                self.0.as_mut_ptr(),
                err,
            )
        })
    }
}

/// A text form of at most N bytes that `f(out, &mut len)` writes.
fn text_form<const N: usize>(
    function: &str,
    f: impl FnOnce(*mut std::os::raw::c_char, *mut usize) -> qor_status,
) -> String {
    check_abi();
    let mut out = [0u8; N];
    let mut len = 0usize;
    must(f(out.as_mut_ptr().cast(), &mut len), function);
    ascii(out[..len.min(N)].to_vec())
}

impl fmt::Display for NodeID {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        // SAFETY: reads 20 bytes; writes at most 41 and the length.
        let text = text_form::<{ sys::QOR_NODE_ID_STRING_SIZE }>(
            "qor_node_id_string",
            |out, len| unsafe {
                sys::qor_node_id_string(self.0.as_ptr(), out, len, ptr::null_mut())
            },
        );
        f.write_str(&text)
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
        // SAFETY: reads `text`; writes 20 bytes.
        parsed(|out, err| unsafe {
            sys::qor_node_id_from_string(text_ptr(text), text.len(), out, err)
        })
        .map(NodeID)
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
        // SAFETY: reads `bytes`; writes 20 bytes.
        parsed(|out, err| unsafe { sys::qor_to_short_id(bytes.as_ptr(), bytes.len(), out, err) })
            .map(ShortID)
    }

    /// The ShortID whose cb58 text follows `prefix` in `text`.
    ///
    /// # Errors
    ///
    /// [`ErrorKind::MissingPrefix`](crate::ErrorKind::MissingPrefix) when `text` does not begin with
    /// `prefix`; then the refusals of parsing a short ID (`str::parse`) from the rest.
    pub fn from_prefixed_string(text: &str, prefix: &str) -> Result<ShortID> {
        // SAFETY: reads `text` and `prefix`; writes 20 bytes.
        parsed(|out, err| unsafe {
            sys::qor_short_id_from_prefixed_string(
                text_ptr(text),
                text.len(),
                text_ptr(prefix),
                prefix.len(),
                out,
                err,
            )
        })
        .map(ShortID)
    }
}

impl FromStr for ShortID {
    type Err = Error;

    fn from_str(text: &str) -> Result<ShortID> {
        // SAFETY: reads `text`; writes 20 bytes.
        parsed(|out, err| unsafe {
            sys::qor_short_id_from_string(text_ptr(text), text.len(), out, err)
        })
        .map(ShortID)
    }
}

/// A 20-byte identifier that `f` writes, after the ABI check.
fn parsed(f: impl FnOnce(*mut u8, *mut qor_error) -> qor_status) -> Result<[u8; 20]> {
    check_abi();
    fixed(f)
}

/// The cb58 text of `bytes`: Base58 of the bytes and the last 4 bytes of their SHA-256.
///
/// # Errors
///
/// `EncodingOverFlow` for a payload longer than 2147483643 bytes.
pub fn cb58_encode(bytes: &[u8]) -> Result<String> {
    check_abi();
    // 2 * len + 8 bytes always hold the text.
    let guess = bytes.len().saturating_mul(2).saturating_add(8);
    // SAFETY: reads `bytes`; writes at most `cap` bytes and the length.
    variable(guess, |out, cap, len, err| unsafe {
        sys::qor_cb58_encode(bytes.as_ptr(), bytes.len(), out.cast(), cap, len, err)
    })
    .map(ascii)
}

/// The payload of a cb58 text.
///
/// # Errors
///
/// In the order checked: a text that is no Base58
/// ([`ErrorKind::Base58Decoding`](crate::ErrorKind::Base58Decoding)), too short for a checksum
/// (`MissingChecksum`), a wrong checksum (`BadChecksum`).
pub fn cb58_decode(text: &str) -> Result<Vec<u8>> {
    check_abi();
    // SAFETY: reads `text`; writes at most `cap` bytes and the length.
    variable(text.len(), |out, cap, len, err| unsafe {
        sys::qor_cb58_decode(text_ptr(text), text.len(), out, cap, len, err)
    })
}

/// The bytes of a hex text, digits in either case.
///
/// # Errors
///
/// [`ErrorKind::InvalidHex`](crate::ErrorKind::InvalidHex) for an odd length or another
/// character.
pub fn hex_decode(text: &str) -> Result<Vec<u8>> {
    check_abi();
    // SAFETY: reads `text`; writes at most `cap` bytes and the length.
    variable(text.len() / 2, |out, cap, len, err| unsafe {
        sys::qor_hex_decode(text_ptr(text), text.len(), out, cap, len, err)
    })
}
