package qor

/*
#include <qor/qor.h>
*/
import "C"

import (
	"sync/atomic"
	"unsafe"
)

// call runs one C function with an error holder of its own and gives its status as an error:
// nil for QOR_OK, else a *Error with the library's text and the status's sentinel.
func call(f func(e *C.qor_error) C.qor_status) error {
	return withHolder(func(e *C.qor_error) error { return check(f(e), e) })
}

// withHolder runs f with an error holder, for a sequence of calls that share it.
func withHolder(f func(e *C.qor_error) error) error {
	e := C.qor_error_new()
	if e == nil {
		return outOfMemory()
	}
	defer C.qor_error_free(e)
	return f(e)
}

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
	s, ok := sentinels[status]
	if !ok {
		s = ErrInternal // a status this package does not know, from a later library
	}
	return &Error{Text: text, Sentinel: s}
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
