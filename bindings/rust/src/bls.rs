//! BLS12-381 keys and signatures. A value of each type is valid by construction: its
//! constructors check the bytes, so signing and verifying cannot be refused. Key tables take
//! unchecked bytes instead, and refuse them with the library's own texts.

use std::fmt;

use crate::cert::Context;
use crate::error::Result;
use crate::ffi;

pub const SECRET_KEY_SIZE: usize = 32;
pub const PUBLIC_KEY_SIZE: usize = 48;
pub const SIGNATURE_SIZE: usize = 96;

/// A secret key: a scalar in 1 ..= r-1, held as 32 big-endian bytes and wiped when dropped.
pub struct SecretKey {
    bytes: [u8; SECRET_KEY_SIZE],
}

impl SecretKey {
    /// The key KeyGen derives from `seed`, which must hold at least 32 bytes (a shorter one is
    /// the plain refusal "seed must be at least 32 bytes").
    pub fn from_seed(seed: &[u8]) -> Result<SecretKey> {
        ffi::secret_key_from_seed(seed).map(|bytes| SecretKey { bytes })
    }

    /// `bytes` as a secret key: 32 bytes holding a value in 1 ..= r-1, else
    /// [`ErrorKind::FailedSecretKeyDeserialize`](crate::ErrorKind::FailedSecretKeyDeserialize).
    pub fn from_bytes(bytes: &[u8]) -> Result<SecretKey> {
        ffi::secret_key_from_bytes(bytes).map(|bytes| SecretKey { bytes })
    }

    pub fn as_bytes(&self) -> &[u8; SECRET_KEY_SIZE] {
        &self.bytes
    }

    pub fn public_key(&self) -> PublicKey {
        PublicKey(ffi::public_key_from_secret_key(&self.bytes))
    }

    /// The signature of `message`, of any length.
    pub fn sign(&self, message: &[u8]) -> Signature {
        Signature(ffi::sign(&self.bytes, message))
    }
}

impl Drop for SecretKey {
    fn drop(&mut self) {
        ffi::wipe(&mut self.bytes);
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
    /// `bytes` checked as a public key. Refusals in the order checked:
    /// [`ErrorKind::PublicKeyLength`](crate::ErrorKind::PublicKeyLength), `PublicKeyEncoding`,
    /// `PublicKeyNotOnCurve`, `PublicKeyInfinity`, `PublicKeyNotInGroup`.
    pub fn from_bytes(bytes: &[u8]) -> Result<PublicKey> {
        ffi::public_key_from_bytes(bytes).map(PublicKey)
    }

    pub fn as_bytes(&self) -> &[u8; PUBLIC_KEY_SIZE] {
        &self.0
    }

    /// Whether `signature` signs `message` under this key. The signature at infinity never
    /// verifies.
    pub fn verify(&self, message: &[u8], signature: &Signature) -> bool {
        ffi::verify(&self.0, &signature.0, message)
    }
}

/// A signature: the 96-byte compressed form of a point of the order-r subgroup of G2 (the point
/// at infinity among them).
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct Signature([u8; SIGNATURE_SIZE]);

impl Signature {
    /// `bytes` checked as a signature: 96 bytes that decompress (else
    /// [`ErrorKind::FailedSignatureDecompress`](crate::ErrorKind::FailedSignatureDecompress)) to
    /// a point of the subgroup (else [`ErrorKind::InvalidSignature`](crate::ErrorKind::InvalidSignature)).
    pub fn from_bytes(bytes: &[u8]) -> Result<Signature> {
        ffi::signature_from_bytes(bytes).map(Signature)
    }

    pub fn as_bytes(&self) -> &[u8; SIGNATURE_SIZE] {
        &self.0
    }
}

/// Checks many signatures over one message in one batch, with fresh random weights: `None` when
/// every entry verifies, else the index of the first entry whose [`PublicKey::verify`] would be
/// false. The work runs on the threads of `ctx` (`None`: the calling thread).
pub fn batch_verify(
    message: &[u8],
    entries: &[(PublicKey, Signature)],
    ctx: Option<&Context>,
) -> Result<Option<usize>> {
    let mut keys = Vec::with_capacity(entries.len() * PUBLIC_KEY_SIZE);
    let mut signatures = Vec::with_capacity(entries.len() * SIGNATURE_SIZE);
    for (key, signature) in entries {
        keys.extend_from_slice(&key.0);
        signatures.extend_from_slice(&signature.0);
    }
    let first = ffi::batch_verify(message, &keys, &signatures, ctx.map(Context::raw))?;
    Ok(if first < entries.len() {
        Some(first)
    } else {
        None
    })
}
