package qor

/*
#include "qor_cgo.h"
*/
import "C"

import (
	"fmt"
	"math"
	"runtime"
	"sync"
)

// NodeKey is a committee member's node ID and compressed public key.
type NodeKey struct {
	NodeID    NodeID
	PublicKey PublicKey
}

// NodeSecretKey is a committee member's node ID and secret key.
type NodeSecretKey struct {
	NodeID    NodeID
	SecretKey SecretKey
}

// KeyTable is a committee's public keys by node ID, decoded once: the verifier of certificates.
// It is immutable and may be used by many goroutines at once. Close frees it; a table dropped
// unclosed is freed by a finalizer. Close waits for the calls using the table to return; a call
// after Close returns ErrClosed.
type KeyTable struct {
	mu sync.RWMutex // held for reading by every call that uses h, for writing by Close
	h  *C.qor_key_table
}

// KeyTableFromCompressed builds the table of keys, in order. It refuses a key that
// PublicKeyFromBytes refuses ("chain: public key of node NodeID-...: " and its refusal, which the
// error wraps) and a node listed twice (ErrKeyTableDuplicateNode).
func KeyTableFromCompressed(keys []NodeKey) (*KeyTable, error) {
	nodes := make([]byte, 0, len(keys)*len(NodeID{}))
	pks := make([]byte, 0, len(keys)*len(PublicKey{}))
	for i := range keys {
		nodes = append(nodes, keys[i].NodeID[:]...)
		pks = append(pks, keys[i].PublicKey[:]...)
	}
	var h *C.qor_key_table
	if err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_key_table_from_compressed(bytesPtr(nodes), bytesPtr(pks), C.size_t(len(keys)), &h, e)
	}); err != nil {
		return nil, err
	}
	return newKeyTable(h), nil
}

// KeyTableFromSecretKeys builds the table of the public keys of keys. A secret key that does not
// decode gives no public key, refused as ErrKeyTableAbsentKey; a node listed twice is
// ErrKeyTableDuplicateNode.
func KeyTableFromSecretKeys(keys []NodeSecretKey) (*KeyTable, error) {
	nodes := make([]byte, 0, len(keys)*len(NodeID{}))
	sks := make([]byte, 0, len(keys)*len(SecretKey{}))
	for i := range keys {
		nodes = append(nodes, keys[i].NodeID[:]...)
		sks = append(sks, keys[i].SecretKey[:]...)
	}
	defer wipe(sks)
	var h *C.qor_key_table
	if err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_key_table_from_secret_keys(bytesPtr(nodes), bytesPtr(sks), C.size_t(len(keys)), &h, e)
	}); err != nil {
		return nil, err
	}
	return newKeyTable(h), nil
}

func wipe(b []byte) {
	for i := range b {
		b[i] = 0
	}
}

func newKeyTable(h *C.qor_key_table) *KeyTable {
	liveHandles.Add(1)
	t := &KeyTable{h: h}
	runtime.SetFinalizer(t, (*KeyTable).free)
	return t
}

// Close frees the table once the calls using it have returned. A second Close returns ErrClosed.
func (t *KeyTable) Close() error {
	t.mu.Lock()
	defer t.mu.Unlock()
	if t.h == nil {
		return ErrClosed
	}
	runtime.SetFinalizer(t, nil)
	t.free()
	return nil
}

func (t *KeyTable) free() {
	C.qor_key_table_free(t.h)
	t.h = nil
	liveHandles.Add(-1)
}

// use runs f with the table's handle, held open meanwhile; a nil table gives NULL, which the
// library refuses as ErrQCVerifierNil.
func (t *KeyTable) use(f func(*C.qor_key_table) error) error {
	if t == nil {
		return f(nil)
	}
	t.mu.RLock()
	defer t.mu.RUnlock() // also keeps t reachable, so its finalizer cannot run during f
	if t.h == nil {
		return ErrClosed
	}
	return f(t.h)
}

// Workers are threads for verification work (the library's qor_context). Their methods may be
// called by many goroutines at once; they take the threads in turn. A nil *Workers does the work
// on the calling thread. Close stops the threads once the calls using them have returned; Workers
// dropped unclosed are closed by a finalizer. A call after Close returns ErrClosed.
type Workers struct {
	mu sync.RWMutex
	h  *C.qor_context
}

// NewWorkers makes Workers whose calls use `threads` threads, the calling one among them: it
// starts threads - 1 (none for 0 or 1).
func NewWorkers(threads int) (*Workers, error) {
	if threads < 0 || threads > math.MaxUint32 {
		return nil, &Error{Text: fmt.Sprintf("qor: NewWorkers: %d threads", threads), Sentinel: ErrBadArgument}
	}
	var h *C.qor_context
	if err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_context_new(C.unsigned(threads), &h, e)
	}); err != nil {
		return nil, err
	}
	liveHandles.Add(1)
	w := &Workers{h: h}
	runtime.SetFinalizer(w, (*Workers).free)
	return w, nil
}

// Close stops the threads once the calls using them have returned. A second Close
// returns ErrClosed.
func (w *Workers) Close() error {
	w.mu.Lock()
	defer w.mu.Unlock()
	if w.h == nil {
		return ErrClosed
	}
	runtime.SetFinalizer(w, nil)
	w.free()
	return nil
}

func (w *Workers) free() {
	C.qor_context_free(w.h)
	w.h = nil
	liveHandles.Add(-1)
}

func (w *Workers) use(f func(*C.qor_context) error) error {
	if w == nil {
		return f(nil)
	}
	w.mu.RLock()
	defer w.mu.RUnlock()
	if w.h == nil {
		return ErrClosed
	}
	return f(w.h)
}

// BatchVerify is the package's BatchVerify on the workers' threads.
func (w *Workers) BatchVerify(msg []byte, batch []KeyedSignature) (int, error) {
	first := 0
	err := w.use(func(ctx *C.qor_context) error {
		first = batchVerify(ctx, msg, batch)
		return nil
	})
	return first, err
}

// Verify is QuorumCert.Verify with the signatures checked on the workers' threads.
func (w *Workers) Verify(qc *QuorumCert, t *KeyTable, epochHeight uint64) error {
	return judge(w, qc, t, func(cert *C.qor_cert, table *C.qor_key_table, ctx *C.qor_context, e *C.qor_error) C.qor_status {
		return C.qor_cert_verify(cert, table, C.uint64_t(epochHeight), ctx, e)
	})
}

// VerifyForPolicy is QuorumCert.VerifyForPolicy with the signatures checked on the workers'
// threads.
func (w *Workers) VerifyForPolicy(qc *QuorumCert, t *KeyTable, epochHeight uint64, requiredThreshold uint32, acceptedTier Finality) error {
	return judge(w, qc, t, func(cert *C.qor_cert, table *C.qor_key_table, ctx *C.qor_context, e *C.qor_error) C.qor_status {
		return C.qor_cert_verify_for_policy(cert, table, C.uint64_t(epochHeight),
			C.uint32_t(requiredThreshold), C.uint8_t(acceptedTier), ctx, e)
	})
}

func judge(w *Workers, qc *QuorumCert, t *KeyTable, f func(*C.qor_cert, *C.qor_key_table, *C.qor_context, *C.qor_error) C.qor_status) error {
	return withHolder(func(e *C.qor_error) error {
		cert, err := qc.toC(e)
		if err != nil {
			return err
		}
		defer freeCert(cert)
		return w.use(func(ctx *C.qor_context) error {
			return t.use(func(table *C.qor_key_table) error { return check(f(cert, table, ctx, e), e) })
		})
	})
}

// VerifyMany judges many certificates against one table and one policy, their work shared out
// over the workers' threads: verdicts[i] is what qcs[i].VerifyForPolicy gives (nil when it
// passes). err is the failure of the call itself (ErrClosed, memory), with no verdicts.
func (w *Workers) VerifyMany(qcs []*QuorumCert, t *KeyTable, epochHeight uint64, requiredThreshold uint32, acceptedTier Finality) (verdicts []error, err error) {
	certs := make([]*C.qor_cert, len(qcs))
	holders := make([]*C.qor_error, len(qcs))
	defer func() {
		for i := range qcs {
			freeCert(certs[i])
			C.qor_error_free(holders[i])
		}
	}()
	for i, qc := range qcs {
		if holders[i] = C.qor_error_new(); holders[i] == nil {
			return nil, outOfMemory()
		}
		if certs[i], err = qc.toC(holders[i]); err != nil {
			return nil, err
		}
	}
	statuses := make([]C.qor_status, len(qcs))
	err = w.use(func(ctx *C.qor_context) error {
		return t.use(func(table *C.qor_key_table) error {
			var certsPtr **C.qor_cert
			var statusesPtr *C.qor_status
			var holdersPtr **C.qor_error
			if len(qcs) > 0 {
				certsPtr, statusesPtr, holdersPtr = &certs[0], &statuses[0], &holders[0]
			}
			return call(func(e *C.qor_error) C.qor_status {
				return C.qor_cert_verify_many(certsPtr, C.size_t(len(qcs)), table,
					C.uint64_t(epochHeight), C.uint32_t(requiredThreshold), C.uint8_t(acceptedTier),
					ctx, statusesPtr, holdersPtr, e)
			})
		})
	})
	if err != nil {
		return nil, err
	}
	verdicts = make([]error, len(qcs))
	for i, s := range statuses {
		if s != C.QOR_OK {
			verdicts[i] = errorOf(s, holders[i])
		}
	}
	return verdicts, nil
}
