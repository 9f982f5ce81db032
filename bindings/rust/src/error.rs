//! The one error type: the kind of a refusal (one per sentinel error of the library, and the C
//! interface's own codes) and the library's exact text.

use std::ffi::CStr;
use std::fmt;

use crate::sys;

/// What every fallible call returns.
pub type Result<T> = std::result::Result<T, Error>;

macro_rules! error_kinds {
    ($($(#[$doc:meta])* $kind:ident = $status:literal,)*) => {
        /// The kind of an [`Error`]: the status the C interface returned. Each sentinel error of
        /// the library has its own kind, named after it without the `Err` prefix
        /// (`ErrQCBelowThreshold` is [`ErrorKind::QCBelowThreshold`]); [`ErrorKind::sentinel`]
        /// gives the sentinel's own name.
        #[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
        #[non_exhaustive]
        #[repr(i32)]
        pub enum ErrorKind {
            $($(#[$doc])* $kind = $status,)*
        }

        impl ErrorKind {
            /// Every kind, in the order of their statuses.
            pub const ALL: &'static [ErrorKind] = &[$(ErrorKind::$kind,)*];
        }
    };
}

error_kinds! {
    /// An argument the C interface refuses: a null pointer, an unknown selector, a size that
    /// overflows. This crate never passes one; its presence means a bug here.
    BadArgument = 1,
    /// A buffer too small for a result; this crate sizes its buffers itself.
    BufferTooSmall = 2,
    OutOfMemory = 3,
    /// A failure the library does not expect; the text says what.
    Internal = 4,
    /// A refusal that is or wraps no sentinel ("seed must be at least 32 bytes").
    Plain = 5,
    QCNil = 100,
    QCVersion = 101,
    QCType = 102,
    QCNoVotes = 103,
    QCThresholdZero = 104,
    QCNotStrictlyIncreasing = 105,
    QCBelowThreshold = 106,
    QCVoteNotAccept = 107,
    QCSigInvalid = 108,
    QCVerifierNil = 109,
    QCUnknownTier = 110,
    QCPolicyThresholdZero = 111,
    QCBelowRequiredThreshold = 112,
    QCTierNotAccepted = 113,
    QCTooLarge = 114,
    QCHeaderTruncated = 115,
    QCVoteTruncated = 116,
    QCTrailingBytes = 117,
    QCAcceptByte = 118,
    QCSignatureLength = 119,
    KeyTableDuplicateNode = 120,
    KeyTableAbsentKey = 121,
    ProfileNil = 200,
    ProfileFieldUnset = 201,
    ProfileFieldInvalid = 202,
    ProfileFieldUnknown = 203,
    BridgeProfileNil = 204,
    BridgeProfileFieldUnset = 205,
    BridgeProfileFieldInvalid = 206,
    BridgeProfileFieldUnknown = 207,
    BridgeProfileClassicalUnderStrict = 208,
    FailedSecretKeyDeserialize = 300,
    FailedSignatureDecompress = 301,
    InvalidSignature = 302,
    PublicKeyLength = 303,
    PublicKeyEncoding = 304,
    PublicKeyNotOnCurve = 305,
    PublicKeyInfinity = 306,
    PublicKeyNotInGroup = 307,
    /// `errShortNodeID`: a node ID's JSON form of 9 bytes or fewer.
    ShortNodeID = 400,
    /// `errMissingQuotes`: a node ID's JSON form not in double quotes.
    MissingQuotes = 401,
    MissingPrefix = 402,
    Base58Decoding = 403,
    Base58ZeroLength = 404,
    Base58HighBit = 405,
    Base58InvalidDigit = 406,
    Base58Overflow = 407,
    MissingChecksum = 408,
    BadChecksum = 409,
    /// `errEncodingOverFlow`: a cb58 payload too long to encode.
    EncodingOverFlow = 410,
    InvalidHashLen = 411,
    InvalidHex = 412,
}

impl ErrorKind {
    /// The name of the sentinel error this kind stands for, as the engine names it
    /// (`"ErrQCBelowThreshold"`, `"errShortNodeID"`); `""` for [`ErrorKind::Plain`] and the C
    /// interface's own kinds.
    #[must_use]
    pub fn sentinel(self) -> &'static str {
        status_name(self as i32).unwrap_or("")
    }

    fn from_status(status: i32) -> Option<ErrorKind> {
        ErrorKind::ALL
            .iter()
            .copied()
            .find(|&kind| kind as i32 == status)
    }
}

/// The engine's name of the sentinel `status` stands for (`""` for none); `None` for a number that
/// is no status of the library linked.
pub(crate) fn status_name(status: i32) -> Option<&'static str> {
    // SAFETY: takes any number.
    let name = unsafe { sys::qor_status_name(status) };
    if name.is_null() {
        return None;
    }
    // SAFETY: a status name is NUL-terminated and lives for the process.
    unsafe { CStr::from_ptr(name) }.to_str().ok()
}

/// A refusal of the library: its kind and its exact text.
#[derive(Clone, PartialEq, Eq)]
pub struct Error {
    kind: ErrorKind,
    status: i32,
    text: String,
}

impl Error {
    /// The error for a non-zero `status` of the C interface and the text it stored. A status
    /// this crate does not know (from a newer library) is of kind [`ErrorKind::Internal`] and
    /// keeps its sentinel's name.
    pub(crate) fn from_status(status: i32, text: String) -> Error {
        let kind = ErrorKind::from_status(status).unwrap_or(ErrorKind::Internal);
        Error { kind, status, text }
    }

    pub(crate) fn out_of_memory() -> Error {
        Error::from_status(sys::QOR_ERR_OUT_OF_MEMORY, "out of memory".to_owned())
    }

    #[must_use]
    pub fn kind(&self) -> ErrorKind {
        self.kind
    }

    /// The library's exact error text
    /// ("chain: distinct accept votes below the required quorum threshold: have 1 need 3").
    #[must_use]
    pub fn text(&self) -> &str {
        &self.text
    }

    /// The name of the sentinel error this error is or wraps, as the engine names it; `""` for a
    /// plain refusal. An error that wraps several is named by the outermost (a Base58 failure in
    /// cb58 decoding is `"ErrBase58Decoding"`).
    #[must_use]
    pub fn sentinel(&self) -> &'static str {
        status_name(self.status).unwrap_or("")
    }
}

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.text)
    }
}

impl fmt::Debug for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Error")
            .field("kind", &self.kind)
            .field("text", &self.text)
            .finish()
    }
}

impl std::error::Error for Error {}
