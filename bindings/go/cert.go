package qor

/*
#include "qor_cgo.h"
*/
import "C"

import "unsafe"

// Finality is a finality tier. Any byte is a tier; verification accepts only Vesk and Orrin.
type Finality uint8

// The named finality tiers.
const (
	Ambrel Finality = C.QOR_TIER_AMBREL
	Rusk   Finality = C.QOR_TIER_RUSK
	Vesk   Finality = C.QOR_TIER_VESK
	Orrin  Finality = C.QOR_TIER_ORRIN
	Dalm   Finality = C.QOR_TIER_DALM
)

// QCType is a certificate's type; QCFinality is the only named one.
type QCType uint8

// QCFinality is the type of a finality certificate.
const QCFinality QCType = C.QOR_QC_FINALITY

// QuorumCertVersion is the only certificate version the engine accepts.
const QuorumCertVersion uint16 = C.QOR_QC_VERSION

// SignedVote is one voter's vote. The signature may have any length, including zero.
type SignedVote struct {
	NodeID    NodeID
	Accept    bool
	Signature []byte
}

// QuorumCert is a quorum certificate: a plain record, any field values, any number of votes in
// any order. Nothing in it is checked until Verify or VerifyForPolicy.
type QuorumCert struct {
	Version   uint16
	Type      QCType
	Tier      Finality
	Position  VotePosition
	Threshold uint32 // the accept votes the certificate says it needs (alpha)
	Votes     []SignedVote
}

// MarshalBinary is the certificate's binary encoding: 280 bytes of header, then per vote its
// node ID, accept byte, 4-byte signature length and signature. ErrQCTooLarge for 2^32 votes or
// more, or a signature of 2^32 bytes or more.
func (qc *QuorumCert) MarshalBinary() (wire []byte, err error) {
	size := C.QOR_CERT_HEADER_WIRE_SIZE
	if qc != nil {
		for i := range qc.Votes {
			size += len(NodeID{}) + 5 + len(qc.Votes[i].Signature)
		}
	}
	wire = make([]byte, size)
	err = withHolder(func(e *C.qor_error) error {
		c, err := qc.toC(e)
		if err != nil {
			return err
		}
		defer freeCert(c)
		var n C.size_t
		if err := check(C.qor_cert_marshal(c, bytesPtr(wire), C.size_t(len(wire)), &n, e), e); err != nil {
			return err
		}
		wire = wire[:int(n)]
		return nil
	})
	if err != nil {
		return nil, err
	}
	return wire, nil
}

// UnmarshalBinary sets qc to the certificate encoded in wire. It checks the layout only, never
// validity, and refuses with ErrQCHeaderTruncated, ErrQCVoteTruncated, ErrQCAcceptByte,
// ErrQCSignatureLength or ErrQCTrailingBytes, the first fault deciding; qc is unchanged then.
func (qc *QuorumCert) UnmarshalBinary(wire []byte) error {
	return withHolder(func(e *C.qor_error) error {
		var c *C.qor_cert
		if err := check(C.qor_cert_unmarshal(bytesPtr(wire), C.size_t(len(wire)), &c, e), e); err != nil {
			return err
		}
		liveHandles.Add(1)
		defer freeCert(c)

		var h C.qor_cert_header
		must(check(C.qor_cert_get_header(c, &h, e), e))
		votes := make([]SignedVote, int(C.qor_cert_vote_count(c)))
		for i := range votes {
			var v C.qor_vote
			must(check(C.qor_cert_get_vote(c, C.size_t(i), &v, e), e))
			sig, err := copyBytes(unsafe.Pointer(v.signature), uint64(v.signature_len))
			if err != nil {
				return err
			}
			votes[i] = SignedVote{
				NodeID:    *(*NodeID)(unsafe.Pointer(&v.node_id)),
				Accept:    bool(v.accept),
				Signature: sig,
			}
		}
		*qc = QuorumCert{
			Version:   uint16(h.version),
			Type:      QCType(h.qc_type),
			Tier:      Finality(h.tier),
			Position:  positionFromC(&h.position),
			Threshold: uint32(h.threshold),
			Votes:     votes,
		}
		return nil
	})
}

// Verify checks qc against the committee's key table t: every vote an accept vote by a distinct
// voter of t, in increasing node ID order, signed over the accept message of qc's position, and
// the votes reaching qc's own threshold at tier Vesk or Orrin. Otherwise it gives the library's
// first refusal, in its order and with its text (ErrQCNil for a nil qc, ErrQCVerifierNil for a
// nil t). The threshold and tier checked are the certificate's own claims, which nobody signs: a
// node judges a certificate with VerifyForPolicy. The signatures are checked in one batch on the
// calling thread; Workers.Verify spreads them over the workers' threads.
func (qc *QuorumCert) Verify(t *KeyTable, epochHeight uint64) error {
	return (*Workers)(nil).Verify(qc, t, epochHeight)
}

// VerifyForPolicy is Verify, then the caller's policy: a requiredThreshold of 0 is
// ErrQCPolicyThresholdZero, a tier other than acceptedTier ErrQCTierNotAccepted, fewer verified
// accept votes than requiredThreshold ErrQCBelowRequiredThreshold. Verify's refusal comes first.
func (qc *QuorumCert) VerifyForPolicy(t *KeyTable, epochHeight uint64, requiredThreshold uint32, acceptedTier Finality) error {
	return (*Workers)(nil).VerifyForPolicy(qc, t, epochHeight, requiredThreshold, acceptedTier)
}

// toC is the library's copy of qc, which the caller frees with freeCert; NULL for a nil qc (the
// library refuses it as ErrQCNil). e holds the refusal, if any.
func (qc *QuorumCert) toC(e *C.qor_error) (*C.qor_cert, error) {
	if qc == nil {
		return nil, nil
	}
	h := C.qor_cert_header{
		version:   C.uint16_t(qc.Version),
		qc_type:   C.uint8_t(qc.Type),
		tier:      C.uint8_t(qc.Tier),
		threshold: C.uint32_t(qc.Threshold),
		position:  qc.Position.toC(),
	}
	var c *C.qor_cert
	if err := check(C.qor_cert_new(&h, &c, e), e); err != nil {
		return nil, err
	}
	liveHandles.Add(1)
	// Each node ID is copied out: the votes' own memory holds Go pointers, which cgo may not pass
	// to C.
	var id NodeID
	for i := range qc.Votes {
		v := &qc.Votes[i]
		id = v.NodeID
		status := C.qor_cert_add_vote(c, id.ptr(), C.bool(v.Accept), bytesPtr(v.Signature),
			C.size_t(len(v.Signature)), e)
		if err := check(status, e); err != nil {
			freeCert(c)
			return nil, err
		}
	}
	return c, nil
}

func freeCert(c *C.qor_cert) {
	if c != nil {
		C.qor_cert_free(c)
		liveHandles.Add(-1)
	}
}
