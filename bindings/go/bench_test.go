package qor_test

import (
	"testing"

	"qor"
	"qor/internal/cbench"
)

// VerifyForPolicy of a 100-vote certificate on one thread: through the binding (the Go
// certificate handed to the library on every call, as a caller does), and the same C call made
// from a C loop.
func BenchmarkVerifyForPolicy100(b *testing.B) {
	s := signedCert(b, 100)
	b.Run("binding", func(b *testing.B) {
		table := s.table(b)
		defer table.Close()
		b.ResetTimer()
		for i := 0; i < b.N; i++ {
			if err := s.qc.VerifyForPolicy(table, 0, 67, qor.Vesk); err != nil {
				b.Fatal(err)
			}
		}
	})
	b.Run("c", func(b *testing.B) {
		wire, err := s.qc.MarshalBinary()
		if err != nil {
			b.Fatal(err)
		}
		var nodes, pubkeys []byte
		for _, k := range s.committee {
			nodes = append(nodes, k.NodeID[:]...)
			pubkeys = append(pubkeys, k.PublicKey[:]...)
		}
		j, err := cbench.Prepare(wire, nodes, pubkeys)
		if err != nil {
			b.Fatal(err)
		}
		defer j.Free()
		b.ResetTimer()
		if err := j.VerifyForPolicy(67, uint8(qor.Vesk), b.N); err != nil {
			b.Fatal(err)
		}
	})
}

// The cheapest operation, so the time per call is the cost of crossing into the library.
func BenchmarkTwoThirdsStakeFloor(b *testing.B) {
	b.Run("binding", func(b *testing.B) {
		var sum uint64
		for i := 0; i < b.N; i++ {
			sum += qor.TwoThirdsStakeFloor(uint64(i))
		}
		sink = sum
	})
	b.Run("c", func(b *testing.B) { sink = cbench.TwoThirdsStakeFloor(b.N) })
}

var sink uint64
