//! The threshold arithmetic of stake and committee sizes: plain functions of integers, which the
//! library answers for every value.

use crate::call::check_abi;
use crate::sys;

/// floor(2 * total / 3), exact for every 64-bit total.
#[must_use]
pub fn two_thirds_stake_floor(total: u64) -> u64 {
    check_abi();
    // SAFETY: a function of an integer.
    unsafe { sys::qor_two_thirds_stake_floor(total) }
}

/// floor(total / 2).
#[must_use]
pub fn half_stake_floor(total: u64) -> u64 {
    check_abi();
    // SAFETY: a function of an integer.
    unsafe { sys::qor_half_stake_floor(total) }
}

/// The smallest count strictly above two thirds of `n` equal-stake members; 1 when `n <= 0`.
#[must_use]
pub fn equal_stake_supermajority_threshold(n: i64) -> i64 {
    check_abi();
    // SAFETY: a function of an integer.
    unsafe { sys::qor_equal_stake_supermajority_threshold(n) }
}

/// The smallest strict majority of `n` members: 1 when `n <= 0`, else `n / 2 + 1`.
#[must_use]
pub fn vesk_quorum(n: i64) -> i64 {
    check_abi();
    // SAFETY: a function of an integer.
    unsafe { sys::qor_vesk_quorum(n) }
}

/// [`vesk_quorum`] capped at three signers.
#[must_use]
pub fn vesk_signer_floor(n: i64) -> i64 {
    check_abi();
    // SAFETY: a function of an integer.
    unsafe { sys::qor_vesk_signer_floor(n) }
}

/// ceil(k * 0.69) in IEEE-754 double precision; exact for |k| <= 2^53.
#[must_use]
pub fn alpha_for_k(k: i64) -> i64 {
    check_abi();
    // SAFETY: a function of an integer.
    unsafe { sys::qor_alpha_for_k(k) }
}
