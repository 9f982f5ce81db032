// Package qor is the Go binding of qor, the consensus engine's certificate core: vote positions
// and the canonical vote message, BLS12-381 keys and signatures, node IDs and their text forms,
// quorum certificates with their encoding and verification against a committee's key table, and
// the chain security and bridge profiles.
//
// It calls the library through its C interface (qor.h and libqor_capi, found where the C compiler and linker look, or where CGO_CFLAGS and
// CGO_LDFLAGS point) and adds
// no rules of its own: every answer, refusal and error text is the library's.
//
// Values are plain Go values: fixed-size byte arrays for IDs, keys and signatures, structs for
// positions, certificates and profiles. Only two types hold memory of the library: KeyTable and
// Workers. Close them when done; a finalizer frees one that is dropped unclosed. Both may be used
// by many goroutines at once; a call on a closed one returns ErrClosed.
//
// A function that can be refused returns an error: a *Error with the library's exact text, which
// wraps the Sentinel it names, so errors.Is(err, qor.ErrQCBelowThreshold) tells the refusals apart
// and err.Error() is the text. A function without an error result is refused by no input; it
// panics only if the library reports a failure of its own (memory exhausted), as the Go runtime
// does.
package qor

/*
#cgo LDFLAGS: -lqor_capi
#include "qor_cgo.h"

#if QOR_ABI_VERSION != 1
#error "this package is written for the ABI 1 of qor.h"
#endif
*/
import "C"

import "fmt"

// Version is the version of the linked library ("0.1.0").
func Version() string { return C.GoString(C.qor_version()) }

func init() {
	if v := C.qor_abi_version(); v != C.QOR_ABI_VERSION {
		panic(fmt.Sprintf("qor: the linked library has ABI %d; this package was built for ABI %d", v, C.QOR_ABI_VERSION))
	}
}
