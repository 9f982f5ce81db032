package qor_test

import (
	"errors"
	"fmt"

	"qor"
)

// judge is the README's example: a node decodes a certificate it received, builds its
// committee's key table and judges the certificate against its own quorum and tier.
func judge(wire []byte, committee []qor.NodeKey, epochHeight uint64, quorum uint32) error {
	var qc qor.QuorumCert
	if err := qc.UnmarshalBinary(wire); err != nil {
		return err
	}
	table, err := qor.KeyTableFromCompressed(committee)
	if err != nil {
		return err
	}
	defer table.Close()
	return qc.VerifyForPolicy(table, epochHeight, quorum, qor.Vesk)
}

func Example() {
	s, err := newSigned(4)
	if err != nil {
		panic(err)
	}
	wire, err := s.qc.MarshalBinary()
	if err != nil {
		panic(err)
	}

	fmt.Println(judge(wire, s.committee, 0, 3))
	err = judge(wire, s.committee, 0, 5)
	fmt.Println(errors.Is(err, qor.ErrQCBelowRequiredThreshold))
	fmt.Println(err)
	// Output:
	// <nil>
	// true
	// chain: distinct accept votes below the required quorum threshold: have 4 need 5
}
