package qor

/*
#include "qor_cgo.h"
*/
import "C"

import "unsafe"

// VoteMessageSize is the length of the canonical vote message.
const VoteMessageSize = C.QOR_VOTE_MESSAGE_SIZE

// VotePosition is the position a vote binds; any values form a valid position. An empty
// CanonicalID means "use BlockID", an empty ParentCanonicalID "use ParentID".
type VotePosition struct {
	ChainID            ID
	Height             uint64
	Round              uint32
	BlockID            ID
	ParentID           ID
	CanonicalID        ID
	ParentCanonicalID  ID
	ExecutionStateRoot ID
	PayloadRoot        ID
	ValidatorSetRoot   ID
}

// VoteMessage is the canonical vote message of p: the accept form, the one every signer and
// verifier uses, when accept is true, else the reject form.
func (p *VotePosition) VoteMessage(accept bool) [VoteMessageSize]byte {
	pos := p.toC()
	var out [VoteMessageSize]byte
	must(call(func(e *C.qor_error) C.qor_status {
		return C.qor_vote_message(&pos, C.bool(accept), (*C.uint8_t)(unsafe.Pointer(&out[0])), e)
	}))
	return out
}

func cID(id ID) [32]C.uint8_t  { return *(*[32]C.uint8_t)(unsafe.Pointer(&id)) }
func goID(id [32]C.uint8_t) ID { return *(*ID)(unsafe.Pointer(&id)) }

func (p *VotePosition) toC() C.qor_vote_position {
	return C.qor_vote_position{
		chain_id:             cID(p.ChainID),
		height:               C.uint64_t(p.Height),
		round:                C.uint32_t(p.Round),
		block_id:             cID(p.BlockID),
		parent_id:            cID(p.ParentID),
		canonical_id:         cID(p.CanonicalID),
		parent_canonical_id:  cID(p.ParentCanonicalID),
		execution_state_root: cID(p.ExecutionStateRoot),
		payload_root:         cID(p.PayloadRoot),
		validator_set_root:   cID(p.ValidatorSetRoot),
	}
}

func positionFromC(c *C.qor_vote_position) VotePosition {
	return VotePosition{
		ChainID:            goID(c.chain_id),
		Height:             uint64(c.height),
		Round:              uint32(c.round),
		BlockID:            goID(c.block_id),
		ParentID:           goID(c.parent_id),
		CanonicalID:        goID(c.canonical_id),
		ParentCanonicalID:  goID(c.parent_canonical_id),
		ExecutionStateRoot: goID(c.execution_state_root),
		PayloadRoot:        goID(c.payload_root),
		ValidatorSetRoot:   goID(c.validator_set_root),
	}
}
