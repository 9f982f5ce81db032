//! BLS12-381 keys and signatures. A value of each type is valid by construction: its
//! constructors check the bytes, so signing and verifying cannot be refused. Key tables take
//! unchecked bytes instead, and refuse them with the library's own texts.

use std::fmt;
use std::ptr;

use crate::call::{call, check_abi, fixed, must, wipe};
use crate::context::{context_ptr, Context};
use crate::error::Result;
use crate::sys;

pub const SECRET_KEY_SIZE: usize = sys::QOR_SECRET_KEY_SIZE;
pub const PUBLIC_KEY_SIZE: usize = sys::QOR_PUBLIC_KEY_SIZE;
pub const SIGNATURE_SIZE: usize = sys::QOR_SIGNATURE_SIZE;

/// A secret key: a scalar in 1 ..= r-1, held as 32 big-endian bytes and wiped when dropped.
pub struct SecretKey {
    bytes: [u8; SECRET_KEY_SIZE],
}

impl SecretKey {
    /// The key KeyGen derives from `seed`.
    ///
    /// # Errors
    ///
    /// A seed shorter than 32 bytes is the plain refusal "seed must be at least 32 bytes".
    pub fn from_seed(seed: &[u8]) -> Result<SecretKey> {
        check_abi();
        // SAFETY: reads `seed`; writes 32 bytes.
        fixed(|out, err| unsafe {
            sys::qor_secret_key_from_seed(seed.as_ptr(), seed.len(), out, err)
        })
        .map(|bytes| SecretKey { bytes })
    }

    /// `bytes` as a secret key: 32 bytes holding a value in 1 ..= r-1.
    ///
    /// # Errors
    ///
    /// Anything else is
    /// [`ErrorKind::FailedSecretKeyDeserialize`](crate::ErrorKind::FailedSecretKeyDeserialize).
    pub fn from_bytes(bytes: &[u8]) -> Result<SecretKey> {
        check_abi();
        // SAFETY: reads `bytes`; writes 32 bytes.
        fixed(|out, err| unsafe {
            sys::qor_secret_key_from_bytes(bytes.as_ptr(), bytes.len(), out, err)
        })
        .map(|bytes| SecretKey { bytes })
    }

    #[must_use]
    pub fn as_bytes(&self) -> &[u8; SECRET_KEY_SIZE] {
        &self.bytes
    }

    #[must_use]
    pub fn public_key(&self) -> PublicKey {
        let mut out = [0u8; PUBLIC_KEY_SIZE];
        // SAFETY: reads 32 bytes, a key that decodes; writes 48.
        let status = unsafe {
            sys::qor_public_key_from_secret_key(
                self.bytes.as_ptr(),
                out.as_mut_ptr(),
                ptr::null_mut(),
            )
        };
        must(status, "qor_public_key_from_secret_key");
        PublicKey(out)
    }

    /// The signature of `message`, of any length.
    #[must_use]
    pub fn sign(&self, message: &[u8]) -> Signature {
        let mut out = [0u8; SIGNATURE_SIZE];
        // SAFETY: reads 32 bytes, a key that decodes, and `message`; writes 96 bytes.
        let status = unsafe {
            sys::qor_sign(
                self.bytes.as_ptr(),
                message.as_ptr(),
                message.len(),
                out.as_mut_ptr(),
                ptr::null_mut(),
            )
        };
        must(status, "qor_sign");
        Signature(out)
    }
}

impl Drop for SecretKey {
    fn drop(&mut self) {
        wipe(&mut self.bytes);
    }
}

impl fmt::Debug for SecretKey {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("SecretKey(..)")
    }
}

/// A public key: the 48-byte compressed form of a G1 point usable for verification (on the
/// curve, in the subgroup, not the point at infinity).
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct PublicKey([u8; PUBLIC_KEY_SIZE]);

impl PublicKey {
    /// `bytes` checked as a public key usable for verification.
    ///
    /// # Errors
    ///
    /// In the order checked: [`ErrorKind::PublicKeyLength`](crate::ErrorKind::PublicKeyLength),
    /// `PublicKeyEncoding`, `PublicKeyNotOnCurve`, `PublicKeyInfinity`, `PublicKeyNotInGroup`.
    pub fn from_bytes(bytes: &[u8]) -> Result<PublicKey> {
        check_abi();
        // SAFETY: reads `bytes`; writes 48 bytes.
        fixed(|out, err| unsafe {
            sys::qor_public_key_from_bytes(bytes.as_ptr(), bytes.len(), out, err)
        })
        .map(PublicKey)
    }

    #[must_use]
    pub fn as_bytes(&self) -> &[u8; PUBLIC_KEY_SIZE] {
        &self.0
    }

    /// Whether `signature` signs `message` under this key. The signature at infinity never
    /// verifies.
    #[must_use]
    pub fn verify(&self, message: &[u8], signature: &Signature) -> bool {
        let mut valid = false;
        // SAFETY: reads 48 bytes, 96 bytes and `message`; writes one bool.
        let status = unsafe {
            sys::qor_verify(
                self.0.as_ptr(),
                signature.0.as_ptr(),
                message.as_ptr(),
                message.len(),
                &mut valid,
                ptr::null_mut(),
            )
        };
        must(status, "qor_verify");
        valid
    }
}

/// A signature: the 96-byte compressed form of a point of the order-r subgroup of G2 (the point
/// at infinity among them).
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct Signature([u8; SIGNATURE_SIZE]);

impl Signature {
    /// `bytes` checked as a signature: 96 bytes that decompress to a point of the subgroup.
    ///
    /// # Errors
    ///
    /// [`ErrorKind::FailedSignatureDecompress`](crate::ErrorKind::FailedSignatureDecompress) for
    /// bytes that do not decompress, [`ErrorKind::InvalidSignature`](crate::ErrorKind::InvalidSignature)
    /// for a point outside the subgroup.
    pub fn from_bytes(bytes: &[u8]) -> Result<Signature> {
        check_abi();
        // SAFETY: reads `bytes`; writes 96 bytes.
        fixed(|out, err| unsafe {
            sys::qor_signature_from_bytes(bytes.as_ptr(), bytes.len(), out, err)
        })
        .map(Signature)
    }

    #[must_use]
    pub fn as_bytes(&self) -> &[u8; SIGNATURE_SIZE] {
        &self.0
    }
}

/// Checks many signatures over one message in one batch, with fresh random weights, on the
/// calling thread: `None` when every entry verifies, else the index of the first entry whose
/// [`PublicKey::verify`] would be false. Entries are bytes (`&[u8]`, `Vec<u8>`, or this crate's
/// [`PublicKey`] and [`Signature`]): one that does not decode, a wrong length included, is
/// invalid where it stands. [`Context::batch_verify`] spreads the work over a context's threads.
///
/// # Errors
///
/// Only a failure of the library itself (memory).
pub fn batch_verify<I, K, S>(message: &[u8], entries: I) -> Result<Option<usize>>
where
    I: IntoIterator<Item = (K, S)>,
    K: AsRef<[u8]>,
    S: AsRef<[u8]>,
{
    batch(message, entries, None)
}

impl Context {
    /// [`batch_verify`] on the context's threads.
    ///
    /// # Errors
    ///
    /// As [`batch_verify`].
    pub fn batch_verify<I, K, S>(&self, message: &[u8], entries: I) -> Result<Option<usize>>
    where
        I: IntoIterator<Item = (K, S)>,
        K: AsRef<[u8]>,
        S: AsRef<[u8]>,
    {
        batch(message, entries, Some(self))
    }
}

fn batch<I, K, S>(message: &[u8], entries: I, ctx: Option<&Context>) -> Result<Option<usize>>
where
    I: IntoIterator<Item = (K, S)>,
    K: AsRef<[u8]>,
    S: AsRef<[u8]>,
{
    let mut keys = Vec::new();
    let mut signatures = Vec::new();
    let mut count = 0;
    // An entry of the wrong length does not decode, so it is invalid where it stands: the batch
    // before it decides whether an earlier one is.
    let mut undecodable = None;
    for (key, signature) in entries {
        let (key, signature) = (key.as_ref(), signature.as_ref());
        if key.len() != PUBLIC_KEY_SIZE || signature.len() != SIGNATURE_SIZE {
            undecodable = Some(count);
            break;
        }
        keys.extend_from_slice(key);
        signatures.extend_from_slice(signature);
        count += 1;
    }
    check_abi();
    let mut first = 0usize;
    // SAFETY: reads `message`, `count` keys and `count` signatures; writes one size.
    call(|err| unsafe {
        sys::qor_batch_verify(
            message.as_ptr(),
            message.len(),
            keys.as_ptr(),
            signatures.as_ptr(),
            count,
            context_ptr(ctx),
            &mut first,
            err,
        )
    })?;
    Ok(if first < count {
        Some(first)
    } else {
        undecodable
    })
}

impl AsRef<[u8]> for PublicKey {
    fn as_ref(&self) -> &[u8] {
        &self.0
    }
}

impl AsRef<[u8]> for Signature {
    fn as_ref(&self) -> &[u8] {
        &self.0
    }
}
