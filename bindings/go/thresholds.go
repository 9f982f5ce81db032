package qor

/*
#include "qor_cgo.h"
*/
import "C"

// TwoThirdsStakeFloor is floor(2 * total / 3), exact for every total.
func TwoThirdsStakeFloor(total uint64) uint64 {
	return uint64(C.qor_two_thirds_stake_floor(C.uint64_t(total)))
}

// HalfStakeFloor is floor(total / 2).
func HalfStakeFloor(total uint64) uint64 { return uint64(C.qor_half_stake_floor(C.uint64_t(total))) }

// EqualStakeSupermajorityThreshold is the smallest count strictly above two thirds of n
// equal-stake members; 1 when n <= 0.
func EqualStakeSupermajorityThreshold(n int64) int64 {
	return int64(C.qor_equal_stake_supermajority_threshold(C.int64_t(n)))
}

// VeskQuorum is the smallest strict majority of n members: 1 when n <= 0, else n/2 + 1.
func VeskQuorum(n int64) int64 { return int64(C.qor_vesk_quorum(C.int64_t(n))) }

// VeskSignerFloor is VeskQuorum(n) capped at three signers.
func VeskSignerFloor(n int64) int64 { return int64(C.qor_vesk_signer_floor(C.int64_t(n))) }

// AlphaForK is ceil(k * 0.69) in IEEE-754 double precision; exact for |k| <= 2^53.
func AlphaForK(k int64) int64 { return int64(C.qor_alpha_for_k(C.int64_t(k))) }
