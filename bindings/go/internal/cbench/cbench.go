// Package cbench makes the calls the binding's benchmarks time, from C itself with no Go between
// them: the floor against which the binding's own overhead shows.
package cbench

/*
#cgo LDFLAGS: -lqor_capi
#include "../../qor_cgo.h"

static qor_status verify_for_policy_loop(const qor_cert* cert, const qor_key_table* table,
                                         uint32_t required, uint8_t tier, long n) {
  qor_status s = QOR_OK;
  for (long i = 0; s == QOR_OK && i < n; ++i) {
    s = qor_cert_verify_for_policy(cert, table, 0, required, tier, NULL, NULL);
  }
  return s;
}

static uint64_t two_thirds_stake_floor_loop(long n) {
  uint64_t sum = 0;
  for (long i = 0; i < n; ++i) sum += qor_two_thirds_stake_floor((uint64_t)i);
  return sum;
}
*/
import "C"

import (
	"errors"
	"fmt"
	"unsafe"
)

// Judged is a certificate and a key table held by the library, ready to be judged.
type Judged struct {
	cert  *C.qor_cert
	table *C.qor_key_table
}

// Prepare decodes wire and builds the key table of nodes (20 bytes each) and pubkeys (48 each).
func Prepare(wire, nodes, pubkeys []byte) (*Judged, error) {
	if len(wire) == 0 || len(nodes) == 0 || len(nodes)/20 != len(pubkeys)/48 {
		return nil, errors.New("cbench: a certificate and a committee are needed")
	}
	j := &Judged{}
	if s := C.qor_cert_unmarshal((*C.uint8_t)(unsafe.Pointer(&wire[0])), C.size_t(len(wire)), &j.cert, nil); s != C.QOR_OK {
		return nil, fmt.Errorf("cbench: qor_cert_unmarshal: status %d", s)
	}
	if s := C.qor_key_table_from_compressed((*C.uint8_t)(unsafe.Pointer(&nodes[0])),
		(*C.uint8_t)(unsafe.Pointer(&pubkeys[0])), C.size_t(len(nodes)/20), &j.table, nil); s != C.QOR_OK {
		j.Free()
		return nil, fmt.Errorf("cbench: qor_key_table_from_compressed: status %d", s)
	}
	return j, nil
}

// Free releases the certificate and the table.
func (j *Judged) Free() {
	C.qor_cert_free(j.cert)
	C.qor_key_table_free(j.table)
}

// VerifyForPolicy judges the certificate n times on the calling thread, as one C loop.
func (j *Judged) VerifyForPolicy(required uint32, tier uint8, n int) error {
	if s := C.verify_for_policy_loop(j.cert, j.table, C.uint32_t(required), C.uint8_t(tier), C.long(n)); s != C.QOR_OK {
		return fmt.Errorf("cbench: qor_cert_verify_for_policy: status %d", s)
	}
	return nil
}

// TwoThirdsStakeFloor calls qor_two_thirds_stake_floor n times, as one C loop.
func TwoThirdsStakeFloor(n int) uint64 { return uint64(C.two_thirds_stake_floor_loop(C.long(n))) }
