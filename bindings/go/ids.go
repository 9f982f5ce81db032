package qor

/*
#include "qor_cgo.h"
*/
import "C"

import "unsafe"

// ID is 32 bytes naming a chain or a block, or a root; the zero ID is empty.
type ID [32]byte

// NodeID names a validator: 20 bytes, ordered as unsigned byte strings (bytes.Compare).
type NodeID [20]byte

// ShortID is a 20-byte identifier read from its cb58 text.
type ShortID [20]byte

func (n *NodeID) ptr() *C.uint8_t { return (*C.uint8_t)(unsafe.Pointer(&n[0])) }

// String is "NodeID-" and the cb58 text of the 20 bytes.
func (n NodeID) String() string {
	var out [C.QOR_NODE_ID_STRING_SIZE]C.char
	var length C.size_t
	must(call(func(e *C.qor_error) C.qor_status {
		return C.qor_node_id_string(n.ptr(), &out[0], &length, e)
	}))
	return C.GoStringN(&out[0], C.int(length))
}

// MarshalJSON is the text form in double quotes.
func (n NodeID) MarshalJSON() ([]byte, error) {
	var out [C.QOR_NODE_ID_JSON_SIZE]C.char
	var length C.size_t
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_node_id_json(n.ptr(), &out[0], &length, e)
	})
	if err != nil {
		return nil, err
	}
	return C.GoBytes(unsafe.Pointer(&out[0]), C.int(length)), nil
}

// UnmarshalJSON reads a node ID's JSON form into n, as the engine does: "null" leaves n as it
// was, and so do the refusals of a text of 9 bytes or fewer (ErrShortNodeID) and of a text not in
// double quotes (ErrMissingQuotes); any other refusal sets n to 20 zero bytes.
func (n *NodeID) UnmarshalJSON(b []byte) error {
	id := *n // the library works on a copy: n may lie in memory that holds Go pointers
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_node_id_unmarshal_json(charPtr(b), C.size_t(len(b)), id.ptr(), e)
	})
	*n = id
	return err
}

// NodeIDFromString is the node ID whose text form is s.
func NodeIDFromString(s string) (NodeID, error) {
	text := []byte(s)
	var n NodeID
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_node_id_from_string(charPtr(text), C.size_t(len(text)), n.ptr(), e)
	})
	if err != nil {
		return NodeID{}, err
	}
	return n, nil
}

func (s *ShortID) ptr() *C.uint8_t { return (*C.uint8_t)(unsafe.Pointer(&s[0])) }

// ShortIDFromString is the ShortID whose cb58 text is s.
func ShortIDFromString(s string) (ShortID, error) {
	text := []byte(s)
	var id ShortID
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_short_id_from_string(charPtr(text), C.size_t(len(text)), id.ptr(), e)
	})
	if err != nil {
		return ShortID{}, err
	}
	return id, nil
}

// ShortIDFromPrefixedString is the ShortID of what follows prefix in s (ErrMissingPrefix when s
// does not begin with it).
func ShortIDFromPrefixedString(s, prefix string) (ShortID, error) {
	text, pre := []byte(s), []byte(prefix)
	var id ShortID
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_short_id_from_prefixed_string(charPtr(text), C.size_t(len(text)),
			charPtr(pre), C.size_t(len(pre)), id.ptr(), e)
	})
	if err != nil {
		return ShortID{}, err
	}
	return id, nil
}

// ToShortID is b as a ShortID; a length other than 20 is ErrInvalidHashLen.
func ToShortID(b []byte) (ShortID, error) {
	var id ShortID
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_to_short_id(bytesPtr(b), C.size_t(len(b)), id.ptr(), e)
	})
	if err != nil {
		return ShortID{}, err
	}
	return id, nil
}

// CB58Encode is the cb58 text of b: Base58 of b and the last 4 bytes of its SHA-256.
func CB58Encode(b []byte) (string, error) {
	text, err := callBuffer(2*len(b)+8, func(out unsafe.Pointer, capacity C.size_t, n *C.size_t, e *C.qor_error) C.qor_status {
		return C.qor_cb58_encode(bytesPtr(b), C.size_t(len(b)), (*C.char)(out), capacity, n, e)
	})
	return string(text), err
}

// CB58Decode is the payload of the cb58 text s.
func CB58Decode(s string) ([]byte, error) {
	text := []byte(s)
	return callBuffer(len(text), func(out unsafe.Pointer, capacity C.size_t, n *C.size_t, e *C.qor_error) C.qor_status {
		return C.qor_cb58_decode(charPtr(text), C.size_t(len(text)), (*C.uint8_t)(out), capacity, n, e)
	})
}

// HexDecode is the bytes of the hex text s (digits of either case, two a byte).
func HexDecode(s string) ([]byte, error) {
	text := []byte(s)
	return callBuffer(len(text)/2, func(out unsafe.Pointer, capacity C.size_t, n *C.size_t, e *C.qor_error) C.qor_status {
		return C.qor_hex_decode(charPtr(text), C.size_t(len(text)), (*C.uint8_t)(out), capacity, n, e)
	})
}
