package qor_test

import (
	"encoding/binary"
	"testing"

	"qor"
)

// signed is a finality certificate at tier Vesk, threshold n, signed by all n members of its
// committee, whose keys come from seeds.
type signed struct {
	qc        qor.QuorumCert
	committee []qor.NodeKey
}

func newSigned(n int) (signed, error) {
	var s signed
	s.qc = qor.QuorumCert{
		Version:   qor.QuorumCertVersion,
		Type:      qor.QCFinality,
		Tier:      qor.Vesk,
		Threshold: uint32(n),
		Position:  qor.VotePosition{ChainID: qor.ID{1}, Height: 42, Round: 1, BlockID: qor.ID{2}, ParentID: qor.ID{3}},
	}
	msg := s.qc.Position.VoteMessage(true)
	for i := 0; i < n; i++ {
		var seed [32]byte
		binary.BigEndian.PutUint64(seed[:], uint64(i)+1)
		sk, err := qor.SecretKeyFromSeed(seed[:])
		if err != nil {
			return signed{}, err
		}
		pk, err := sk.PublicKey()
		if err != nil {
			return signed{}, err
		}
		sig, err := sk.Sign(msg[:])
		if err != nil {
			return signed{}, err
		}
		var node qor.NodeID // node IDs increase with i, as a certificate's voters must
		binary.BigEndian.PutUint64(node[12:], uint64(i)+1)
		s.committee = append(s.committee, qor.NodeKey{NodeID: node, PublicKey: pk})
		s.qc.Votes = append(s.qc.Votes, qor.SignedVote{NodeID: node, Accept: true, Signature: sig[:]})
	}
	return s, nil
}

func signedCert(tb testing.TB, n int) signed {
	tb.Helper()
	s, err := newSigned(n)
	if err != nil {
		tb.Fatal(err)
	}
	return s
}

func (s signed) table(tb testing.TB) *qor.KeyTable {
	tb.Helper()
	t, err := qor.KeyTableFromCompressed(s.committee)
	if err != nil {
		tb.Fatal(err)
	}
	return t
}
