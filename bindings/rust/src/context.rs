//! Threads for verification work, which the checks of signatures and certificates may share out.

use std::fmt;
use std::ptr::{self, NonNull};

use crate::call::{check_abi, handle};
use crate::error::Result;
use crate::sys::{self, qor_context};

/// Threads for verification work: `threads` threads a call may use, the calling thread among
/// them, so `threads - 1` are started (none for 0 or 1). They stop when the context is dropped.
/// Several threads may use one context at once; their calls take its threads in turn.
pub struct Context(NonNull<qor_context>);

// SAFETY: several threads may use one context at once (their calls take its threads in turn), and
// it may be freed by any thread once no call uses it, which dropping guarantees.
unsafe impl Send for Context {}
// SAFETY: as for Send.
unsafe impl Sync for Context {}

impl Context {
    /// # Errors
    ///
    /// `OutOfMemory` when the threads cannot be started.
    pub fn new(threads: u32) -> Result<Context> {
        check_abi();
        // SAFETY: writes one handle.
        handle(|out, err| unsafe { sys::qor_context_new(threads, out, err) }).map(Context)
    }
}

/// The context to pass to the C interface: null for the calling thread alone.
pub(crate) fn context_ptr(ctx: Option<&Context>) -> *mut qor_context {
    ctx.map_or(ptr::null_mut(), |c| c.0.as_ptr())
}

impl Drop for Context {
    fn drop(&mut self) {
        // SAFETY: made by qor_context_new and freed only here.
        unsafe { sys::qor_context_free(self.0.as_ptr()) }
    }
}

impl fmt::Debug for Context {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("Context")
    }
}
