package qor_test

import (
	"syscall"
	"testing"

	"qor"
	"qor/internal/cbench"
)

// VerifyForPolicy of a 100-vote certificate on one thread: through the binding (the Go
// certificate handed to the library on every call, as a caller does), and the same C call made
// from a C loop. Besides the time, cpu-ns/op is the processor time the process spent, which a
// busy machine disturbs less.
func BenchmarkVerifyForPolicy100(b *testing.B) {
	s := signedCert(b, 100)
	b.Run("binding", func(b *testing.B) {
		table := s.table(b)
		defer table.Close()
		defer reportCPU(b)()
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
		defer reportCPU(b)()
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

// The cheapest call that can be refused: beside the crossing itself, the cost of its error
// holder.
func BenchmarkToShortID(b *testing.B) {
	in := make([]byte, 20)
	for i := 0; i < b.N; i++ {
		if _, err := qor.ToShortID(in); err != nil {
			b.Fatal(err)
		}
	}
}

// reportCPU restarts b's timer and gives the function that reports the processor time since.
func reportCPU(b *testing.B) func() {
	start := cpuTime(b)
	b.ResetTimer()
	return func() { b.ReportMetric(float64(cpuTime(b)-start)/float64(b.N), "cpu-ns/op") }
}

func cpuTime(b *testing.B) int64 {
	var u syscall.Rusage
	if err := syscall.Getrusage(syscall.RUSAGE_SELF, &u); err != nil {
		b.Fatal(err)
	}
	return u.Utime.Nano() + u.Stime.Nano()
}
