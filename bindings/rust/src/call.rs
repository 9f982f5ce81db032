//! How a call into the library is made: the ABI check every entry point makes first, an error
//! holder for the status and text, and the shapes of results (none, fixed-size, variable-length,
//! a handle). The modules of the crate's types make their calls through these.
//!
//! What makes each call sound is the header's contract: a pointer with a length is read only
//! during the call, a fixed-size output is written only on success, a variable-length one never
//! beyond the capacity given, and a handle stays valid until its `_free`.

use std::ffi::CStr;
use std::ptr::{self, NonNull};
use std::slice;
use std::sync::atomic::{compiler_fence, AtomicU32, Ordering};
use std::sync::Once;

use crate::error::{status_name, Error, Result};
use crate::sys::{self, qor_error, qor_status, QOR_ERR_BUFFER_TOO_SMALL, QOR_OK};

pub(crate) fn version() -> &'static str {
    // SAFETY: takes nothing; returns a NUL-terminated text that lives for the process.
    unsafe { CStr::from_ptr(sys::qor_version()) }
        .to_str()
        .unwrap_or("")
}

pub(crate) fn abi_version() -> u32 {
    // SAFETY: takes nothing.
    unsafe { sys::qor_abi_version() }
}

static ABI_CHECKED: Once = Once::new();
static LINKED_ABI: AtomicU32 = AtomicU32::new(0);

/// Stops, at the first call into the library and at every one after it, when the library linked
/// has another ABI than this crate's: its structs and codes would not be the ones declared in
/// `sys`. Every entry point that makes something of the library's checks; a handle's own methods
/// need not, as the handle was made by a checked call.
pub(crate) fn check_abi() {
    ABI_CHECKED.call_once(|| LINKED_ABI.store(abi_version(), Ordering::Relaxed));
    if let Some(why) = abi_mismatch(LINKED_ABI.load(Ordering::Relaxed)) {
        panic!("{}", why);
    }
}

fn abi_mismatch(linked: u32) -> Option<String> {
    (linked != sys::QOR_ABI_VERSION).then(|| {
        format!(
            "qor: the linked libqor_capi has ABI version {}; this crate is written for ABI version {}",
            linked,
            sys::QOR_ABI_VERSION
        )
    })
}

/// Where calls leave their status and text: one qor_error, freed when dropped.
pub(crate) struct ErrorHolder(NonNull<qor_error>);

impl ErrorHolder {
    pub(crate) fn new() -> Result<ErrorHolder> {
        // SAFETY: takes nothing; returns a new holder, or null when memory runs out.
        NonNull::new(unsafe { sys::qor_error_new() })
            .map(ErrorHolder)
            .ok_or_else(Error::out_of_memory)
    }

    pub(crate) fn as_ptr(&self) -> *mut qor_error {
        self.0.as_ptr()
    }

    /// `Ok` for QOR_OK, else the error of `status` with the text the call stored here.
    pub(crate) fn check(&self, status: qor_status) -> Result<()> {
        if status == QOR_OK {
            return Ok(());
        }
        let mut len = 0usize;
        // SAFETY: the holder is live; its text of `len` bytes stays valid until the holder is next
        // written or freed, and is copied before either.
        let text = unsafe {
            let text = sys::qor_error_text(self.as_ptr(), &mut len);
            lossy(text.cast(), len)
        };
        Err(Error::from_status(status, text))
    }
}

impl Drop for ErrorHolder {
    fn drop(&mut self) {
        // SAFETY: made by qor_error_new and freed only here.
        unsafe { sys::qor_error_free(self.as_ptr()) }
    }
}

/// One fallible call with a fresh error holder.
pub(crate) fn call(f: impl FnOnce(*mut qor_error) -> qor_status) -> Result<()> {
    let holder = ErrorHolder::new()?;
    holder.check(f(holder.as_ptr()))
}

/// The status of a call that cannot fail for any input this crate passes: it would only on a bug
/// here or when memory runs out, and then it panics.
pub(crate) fn must(status: qor_status, function: &str) {
    if status != QOR_OK {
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
pub(crate) unsafe fn lossy(text: *const u8, len: usize) -> String {
    // SAFETY: the caller's promise.
    String::from_utf8_lossy(&unsafe { copied(text, len) }).into_owned()
}

/// `len` bytes at `items`, copied; none for a null pointer.
///
/// # Safety
/// A non-null `items` points to `len` readable bytes.
pub(crate) unsafe fn copied(items: *const u8, len: usize) -> Vec<u8> {
    if items.is_null() || len == 0 {
        return Vec::new();
    }
    // SAFETY: the caller's promise.
    unsafe { slice::from_raw_parts(items, len) }.to_vec()
}

/// A length the library wrote into one of its structs, as this process's size.
pub(crate) fn length(len: u64) -> usize {
    usize::try_from(len).expect("a length of the library's memory fits in usize")
}

/// A fixed-size result, written by `f` on success.
pub(crate) fn fixed<const N: usize>(
    f: impl FnOnce(*mut u8, *mut qor_error) -> qor_status,
) -> Result<[u8; N]> {
    let mut out = [0u8; N];
    call(|err| f(out.as_mut_ptr(), err))?;
    Ok(out)
}

/// A variable-length result: `f(out, capacity, &mut len, err)` writes it, or reports the length
/// it needs (QOR_ERR_BUFFER_TOO_SMALL) when `guess` bytes are too few.
pub(crate) fn variable(
    guess: usize,
    mut f: impl FnMut(*mut u8, usize, *mut usize, *mut qor_error) -> qor_status,
) -> Result<Vec<u8>> {
    let holder = ErrorHolder::new()?;
    let mut out = vec![0u8; guess];
    let mut len = 0usize;
    let mut status = f(out.as_mut_ptr(), out.len(), &mut len, holder.as_ptr());
    if status == QOR_ERR_BUFFER_TOO_SMALL {
        out = vec![0u8; len];
        status = f(out.as_mut_ptr(), out.len(), &mut len, holder.as_ptr());
    }
    holder.check(status)?;
    out.truncate(len);
    Ok(out)
}

/// A handle made by `f(&mut out, err)`.
pub(crate) fn handle<T>(
    f: impl FnOnce(*mut *mut T, *mut qor_error) -> qor_status,
) -> Result<NonNull<T>> {
    let mut out = ptr::null_mut();
    call(|err| f(&mut out, err))?;
    NonNull::new(out).ok_or_else(|| {
        Error::from_status(
            sys::QOR_ERR_INTERNAL,
            "a call succeeded and made no handle".into(),
        )
    })
}

pub(crate) fn text_ptr(text: &str) -> *const std::os::raw::c_char {
    text.as_ptr().cast()
}

pub(crate) fn ascii(bytes: Vec<u8>) -> String {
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

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn a_library_of_another_abi_is_refused_with_a_clear_message() {
        assert_eq!(abi_mismatch(sys::QOR_ABI_VERSION), None);
        assert_eq!(
            abi_mismatch(2).as_deref(),
            Some("qor: the linked libqor_capi has ABI version 2; this crate is written for ABI version 1")
        );
        check_abi(); // the library these tests link is of this crate's ABI
    }
}
