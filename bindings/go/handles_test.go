package qor_test

import (
	"errors"
	"runtime"
	"sync"
	"testing"
	"time"

	"qor"
)

// A key table or Workers are freed once: a second Close and every use after Close are refused
// with ErrClosed, and nothing reaches the library's freed memory.
func TestClosedHandlesRefuseUse(t *testing.T) {
	s := signedCert(t, 3)
	table := s.table(t)
	workers, err := qor.NewWorkers(2)
	if err != nil {
		t.Fatal(err)
	}
	if err := workers.VerifyForPolicy(&s.qc, table, 0, 3, qor.Vesk); err != nil {
		t.Fatalf("before Close: %v", err)
	}
	if err := table.Close(); err != nil {
		t.Fatal(err)
	}
	if err := workers.Close(); err != nil {
		t.Fatal(err)
	}
	open := s.table(t)
	defer open.Close()
	for name, err := range map[string]error{
		"KeyTable.Close again":           table.Close(),
		"Workers.Close again":            workers.Close(),
		"Verify with a closed table":     s.qc.Verify(table, 0),
		"VerifyForPolicy, closed table":  s.qc.VerifyForPolicy(table, 0, 3, qor.Vesk),
		"Workers.Verify, closed workers": workers.Verify(&s.qc, open, 0),
		"Workers.VerifyForPolicy":        workers.VerifyForPolicy(&s.qc, open, 0, 3, qor.Vesk),
		"Workers.BatchVerify":            second(workers.BatchVerify(nil, nil)),
		"Workers.VerifyMany":             second(workers.VerifyMany([]*qor.QuorumCert{&s.qc}, open, 0, 3, qor.Vesk)),
	} {
		if !errors.Is(err, qor.ErrClosed) {
			t.Errorf("%s: %v, want ErrClosed", name, err)
		}
	}
}

func second[T any](_ T, err error) error { return err }

// Absent values are the library's to refuse, as the engine refuses them.
func TestNilValuesAreRefusedByTheLibrary(t *testing.T) {
	s := signedCert(t, 1)
	table := s.table(t)
	defer table.Close()
	var (
		qc     *qor.QuorumCert
		p      *qor.ChainSecurityProfile
		bridge *qor.BridgeProfile
	)
	for _, c := range []struct {
		name string
		err  error
		want *qor.Sentinel
	}{
		{"Verify of a nil certificate", qc.Verify(table, 0), qor.ErrQCNil},
		{"MarshalBinary of a nil certificate", second(qc.MarshalBinary()), qor.ErrQCNil},
		{"Verify with a nil key table", s.qc.Verify(nil, 0), qor.ErrQCVerifierNil},
		{"VerifyForPolicy with a nil key table", s.qc.VerifyForPolicy(nil, 0, 1, qor.Vesk), qor.ErrQCVerifierNil},
		{"Validate of a nil profile", p.Validate(), qor.ErrProfileNil},
		{"ComputeHash of a nil profile", second(p.ComputeHash()), qor.ErrProfileNil},
		{"Validate of a nil bridge profile", bridge.Validate(), qor.ErrBridgeProfileNil},
	} {
		if !errors.Is(c.err, c.want) {
			t.Errorf("%s: %v, want %s", c.name, c.err, c.want.Name())
		}
	}
}

// One key table and one set of Workers serve many goroutines at once; closing them while calls run
// lets each call finish or refuses it with ErrClosed, never more. Run with -race.
func TestHandlesSharedBetweenGoroutines(t *testing.T) {
	s := signedCert(t, 4)
	table := s.table(t)
	workers, err := qor.NewWorkers(2)
	if err != nil {
		t.Fatal(err)
	}
	var wg sync.WaitGroup
	errs := make(chan error, 64)
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func(g int) {
			defer wg.Done()
			for i := 0; i < 4; i++ {
				if g%2 == 0 {
					errs <- workers.VerifyForPolicy(&s.qc, table, 0, 3, qor.Vesk)
				} else {
					errs <- s.qc.VerifyForPolicy(table, 0, 3, qor.Vesk)
				}
			}
		}(g)
	}
	wg.Add(1)
	go func() {
		defer wg.Done()
		errs <- table.Close()
		errs <- workers.Close()
	}()
	wg.Wait()
	close(errs)
	for err := range errs {
		if err != nil && !errors.Is(err, qor.ErrClosed) {
			t.Errorf("got %v, want success or ErrClosed", err)
		}
	}
	if err := table.Close(); !errors.Is(err, qor.ErrClosed) {
		t.Errorf("the table is still open: %v", err)
	}
}

// A key table or Workers dropped without Close is freed by its finalizer.
func TestFinalizerFreesDroppedHandles(t *testing.T) {
	s := signedCert(t, 2)
	before := qor.LiveHandles()
	func() {
		for i := 0; i < 5; i++ {
			s.table(t)
			if _, err := qor.NewWorkers(1); err != nil {
				t.Fatal(err)
			}
		}
	}()
	if got := qor.LiveHandles() - before; got != 10 {
		t.Fatalf("%d handles live, want 10", got)
	}
	// Finalizers run on their own goroutine after the collection that finds their objects; the
	// wait is bounded (5 s) so that a finalizer that never runs fails the test.
	for i := 0; i < 500 && qor.LiveHandles() != before; i++ {
		runtime.GC()
		time.Sleep(10 * time.Millisecond)
	}
	if got := qor.LiveHandles() - before; got != 0 {
		t.Errorf("%d dropped handles not freed", got)
	}
}
