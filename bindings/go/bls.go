package qor

/*
#include "qor_cgo.h"
*/
import "C"

import "unsafe"

// SecretKey is a BLS12-381 secret key: its 32-byte big-endian scalar, in 1 .. r-1 when valid.
// The caller owns it and should overwrite it when done.
type SecretKey [32]byte

// PublicKey is a compressed G1 point, as held; it is checked where it is used (PublicKeyFromBytes,
// key tables, Verify).
type PublicKey [48]byte

// Signature is a compressed G2 point, as held; checked where it is used.
type Signature [96]byte

// KeyedSignature is one entry of a batch: a public key and a signature by it.
type KeyedSignature struct {
	PublicKey PublicKey
	Signature Signature
}

func (sk *SecretKey) ptr() *C.uint8_t { return (*C.uint8_t)(unsafe.Pointer(&sk[0])) }
func (pk *PublicKey) ptr() *C.uint8_t { return (*C.uint8_t)(unsafe.Pointer(&pk[0])) }
func (s *Signature) ptr() *C.uint8_t  { return (*C.uint8_t)(unsafe.Pointer(&s[0])) }

// SecretKeyFromSeed is the secret key KeyGen derives from seed, which must hold at least 32 bytes
// (a shorter one is the plain refusal "seed must be at least 32 bytes").
func SecretKeyFromSeed(seed []byte) (SecretKey, error) {
	var sk SecretKey
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_secret_key_from_seed(bytesPtr(seed), C.size_t(len(seed)), sk.ptr(), e)
	})
	if err != nil {
		return SecretKey{}, err
	}
	return sk, nil
}

// SecretKeyFromBytes checks b as a secret key: anything but 32 bytes holding a value in 1 .. r-1
// is ErrFailedSecretKeyDeserialize.
func SecretKeyFromBytes(b []byte) (SecretKey, error) {
	var sk SecretKey
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_secret_key_from_bytes(bytesPtr(b), C.size_t(len(b)), sk.ptr(), e)
	})
	if err != nil {
		return SecretKey{}, err
	}
	return sk, nil
}

// PublicKey is the public key of sk; a value that is no secret key is refused as by
// SecretKeyFromBytes.
func (sk *SecretKey) PublicKey() (PublicKey, error) {
	var pk PublicKey
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_public_key_from_secret_key(sk.ptr(), pk.ptr(), e)
	})
	if err != nil {
		return PublicKey{}, err
	}
	return pk, nil
}

// Sign is the signature of msg under sk; refused as by SecretKeyFromBytes.
func (sk *SecretKey) Sign(msg []byte) (Signature, error) {
	var sig Signature
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_sign(sk.ptr(), bytesPtr(msg), C.size_t(len(msg)), sig.ptr(), e)
	})
	if err != nil {
		return Signature{}, err
	}
	return sig, nil
}

// Verify tells whether sig is a signature of msg under pk: false too when either does not decode,
// for the key at infinity and for the signature at infinity.
func (pk *PublicKey) Verify(sig Signature, msg []byte) bool {
	var valid C.bool
	must(call(func(e *C.qor_error) C.qor_status {
		return C.qor_verify(pk.ptr(), sig.ptr(), bytesPtr(msg), C.size_t(len(msg)), &valid, e)
	}))
	return bool(valid)
}

// PublicKeyFromBytes checks b as a public key usable for verification. Refusals in the order
// checked: ErrPublicKeyLength, ErrPublicKeyEncoding, ErrPublicKeyNotOnCurve,
// ErrPublicKeyInfinity, ErrPublicKeyNotInGroup.
func PublicKeyFromBytes(b []byte) (PublicKey, error) {
	var pk PublicKey
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_public_key_from_bytes(bytesPtr(b), C.size_t(len(b)), pk.ptr(), e)
	})
	if err != nil {
		return PublicKey{}, err
	}
	return pk, nil
}

// SignatureFromBytes checks b as a signature: 96 bytes that decompress (else
// ErrFailedSignatureDecompress) to a point of the order-r subgroup (else ErrInvalidSignature).
// The point at infinity decodes.
func SignatureFromBytes(b []byte) (Signature, error) {
	var sig Signature
	err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_signature_from_bytes(bytesPtr(b), C.size_t(len(b)), sig.ptr(), e)
	})
	if err != nil {
		return Signature{}, err
	}
	return sig, nil
}

// BatchVerify is the index of the first entry of batch for which Verify would answer false over
// msg, or len(batch) when every entry verifies: one batch check with fresh random weights, on the
// calling thread. Workers.BatchVerify spreads it over the workers' threads.
func BatchVerify(msg []byte, batch []KeyedSignature) int {
	return batchVerify(nil, msg, batch)
}

func batchVerify(ctx *C.qor_context, msg []byte, batch []KeyedSignature) int {
	pks := make([]byte, 0, len(batch)*len(PublicKey{}))
	sigs := make([]byte, 0, len(batch)*len(Signature{}))
	for i := range batch {
		pks = append(pks, batch[i].PublicKey[:]...)
		sigs = append(sigs, batch[i].Signature[:]...)
	}
	var first C.size_t
	must(call(func(e *C.qor_error) C.qor_status {
		return C.qor_batch_verify(bytesPtr(msg), C.size_t(len(msg)), bytesPtr(pks), bytesPtr(sigs),
			C.size_t(len(batch)), ctx, &first, e)
	}))
	return int(first)
}
