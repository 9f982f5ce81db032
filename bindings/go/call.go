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
	"sync/atomic"
	"unsafe"
)

// call runs one C function with an error holder of its own and gives its status as an error:
// nil for QOR_OK, else a *Error with the library's text and the status's sentinel.
func call(f func(e *C.qor_error) C.qor_status) error {
	return withHolder(func(e *C.qor_error) error { return check(f(e), e) })
}

// withHolder runs f with an error holder, for a sequence of calls that share it. The holder is
// borrowed from a pool, so that a call crosses into the library once rather than three times
// (make the holder, call, free it); each call overwrites what the last one left there.
func withHolder(f func(e *C.qor_error) error) error {
	h, _ := holders.Get().(*holder)
	if h == nil {
		return outOfMemory()
	}
	defer holders.Put(h)
	return f(h.e)
}

// holder owns an error holder of the library; a finalizer frees one that the pool drops.
type holder struct{ e *C.qor_error }

var holders = sync.Pool{New: func() any {
	e := C.qor_error_new()
	if e == nil {
		return nil
	}
	h := &holder{e}
	runtime.SetFinalizer(h, func(h *holder) { C.qor_error_free(h.e) })
	return h
}}

// outOfMemory is the refusal when no error holder can be made.
func outOfMemory() *Error { return &Error{Text: ErrOutOfMemory.text, Sentinel: ErrOutOfMemory} }

// check is nil for QOR_OK, else the refusal that e holds.
func check(status C.qor_status, e *C.qor_error) error {
	if status == C.QOR_OK {
		return nil
	}
	return errorOf(status, e)
}

func errorOf(status C.qor_status, e *C.qor_error) *Error {
	var n C.size_t
	p := C.qor_error_text(e, &n)
	text := string(unsafe.Slice((*byte)(unsafe.Pointer(p)), int(n)))
	if status == C.QOR_ERR_PLAIN {
		return &Error{Text: text}
	}
	return &Error{Text: text, Sentinel: sentinelOf(int(status))}
}

// callBuffer runs a C function that writes a result of variable length into a buffer of
// `capacity` bytes, which the caller knows to be enough (the library's documented bound).
func callBuffer(capacity int, f func(out unsafe.Pointer, capacity C.size_t, n *C.size_t, e *C.qor_error) C.qor_status) ([]byte, error) {
	buf := make([]byte, capacity)
	var n C.size_t
	err := call(func(e *C.qor_error) C.qor_status {
		return f(unsafe.Pointer(bytesPtr(buf)), C.size_t(len(buf)), &n, e)
	})
	if err != nil {
		return nil, err
	}
	return buf[:int(n)], nil
}

// copyBytes copies the n bytes at p into Go memory.
func copyBytes(p unsafe.Pointer, n uint64) ([]byte, error) {
	size, err := sliceLen(n)
	if err != nil {
		return nil, err
	}
	b := make([]byte, size)
	copy(b, unsafe.Slice((*byte)(p), size))
	return b, nil
}

// sliceLen is n as the length of a Go slice. A signature may be up to 4 GiB long, so n keeps its
// full width; a length no slice can hold is refused as memory exhausted.
func sliceLen(n uint64) (int, error) {
	if n > math.MaxInt {
		return 0, &Error{Text: fmt.Sprintf("qor: %d bytes do not fit in a Go slice", n), Sentinel: ErrOutOfMemory}
	}
	return int(n), nil
}

// must stops on a failure that no input can cause: the library out of memory or broken.
func must(err error) {
	if err != nil {
		panic(err)
	}
}

// bytesPtr is the address of b's first byte, NULL for no bytes (the library reads none then).
func bytesPtr(b []byte) *C.uint8_t {
	if len(b) == 0 {
		return nil
	}
	return (*C.uint8_t)(unsafe.Pointer(&b[0]))
}

func charPtr(b []byte) *C.char { return (*C.char)(unsafe.Pointer(bytesPtr(b))) }

// liveHandles counts the library's certificates, key tables and contexts that this package holds
// and has not freed; the tests check that it returns to zero.
var liveHandles atomic.Int64
