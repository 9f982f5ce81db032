package qor

/*
#include "qor_cgo.h"

// The profiles' name and lists are borrowed by the library for the call. They come from Go
// memory, which cgo lets C read during a call but not find inside a struct that Go passes, so
// they are set on a copy of the struct here, on the C side.
static qor_chain_security_profile with_lists(qor_chain_security_profile p, const char* name,
                                             const uint8_t* backends, const uint8_t* formats) {
  p.profile_name = name;
  p.allowed_proof_backends = backends;
  p.allowed_proof_formats = formats;
  return p;
}

static qor_status profile_validate(qor_chain_security_profile p, const char* name,
                                   const uint8_t* backends, const uint8_t* formats,
                                   qor_error* err) {
  p = with_lists(p, name, backends, formats);
  return qor_profile_validate(&p, err);
}

static qor_status profile_compute_hash(qor_chain_security_profile p, const char* name,
                                       const uint8_t* backends, const uint8_t* formats,
                                       uint8_t* digest, qor_error* err) {
  p = with_lists(p, name, backends, formats);
  return qor_profile_compute_hash(&p, digest, err);
}

static qor_status bridge_profile_validate(qor_bridge_profile p, const char* name, qor_error* err) {
  p.name = name;
  return qor_bridge_profile_validate(&p, err);
}
*/
import "C"

import (
	"fmt"
	"unsafe"
)

// ProfileDigest is the 48-byte canonical digest of a chain security profile.
type ProfileDigest [C.QOR_PROFILE_DIGEST_SIZE]byte

// ChainSecurityProfile is the cryptographic choices of one chain, fields in the engine's declared
// order. The identifier fields hold the engine's identifier bytes, any value; validation decides.
// The lists may hold repeated values in any order. ProfileHash is read by neither Validate nor
// ComputeHash.
type ChainSecurityProfile struct {
	ProfileID               uint32
	ProfileName             string
	ProfileHash             ProfileDigest
	HashSuiteID             uint8
	IdentitySchemeID        uint8
	FinalitySchemeID        uint8
	HighValueSchemeID       uint8
	ProofPolicyID           uint8
	AllowedProofBackends    []uint8
	AllowedProofFormats     []uint8
	MinSoundnessBits        uint16
	MinHashOutputBits       uint16
	RequireTransparent      bool
	ForbidPairings          bool
	ForbidKZG               bool
	ForbidTrustedSetup      bool
	ForbidClassicalSNARKs   bool
	ForbidDevProofs         bool
	ForbidFallbacks         bool
	WalletSchemeID          uint8
	TxSchemeID              uint8
	ContractAuthID          uint8
	KeyExchangeID           uint8
	HighValueKEM            uint8
	RecoverySchemeID        uint8
	ForbidECDSAWallets      bool
	ForbidECDSAContractAuth bool
	ForbidBLSContractAuth   bool
	ForbidClassicalKEM      bool
	RequireTypedTxAuth      bool
}

// BridgeProfile is the cryptographic choices of a bridge between two chains, fields in declared
// order.
type BridgeProfile struct {
	ProfileID               uint32
	Name                    string
	SourceFinalityScheme    uint8
	DestFinalityScheme      uint8
	ProofPolicyID           uint8
	BridgeAdminScheme       uint8
	BridgePauseScheme       uint8
	HashSuiteID             uint8
	AllowsClassicalAdmin    bool
	AllowsBLSAggregate      bool
	AllowsKZGCommitment     bool
	AllowsGroth16Wrap       bool
	AllowsPairingPrecompile bool
	PostQuantumEndToEnd     bool
}

// Validate is the structural validation of p: nil, or the first check it fails (wrapping
// ErrProfileFieldUnset, ErrProfileFieldInvalid or ErrProfileFieldUnknown; ErrProfileNil for a
// nil p).
func (p *ChainSecurityProfile) Validate() error {
	if p == nil {
		return call(func(e *C.qor_error) C.qor_status { return C.qor_profile_validate(nil, e) })
	}
	c, name := p.toC()
	return call(func(e *C.qor_error) C.qor_status {
		return C.profile_validate(c, charPtr(name), bytesPtr(p.AllowedProofBackends),
			bytesPtr(p.AllowedProofFormats), e)
	})
}

// ComputeHash is the canonical digest of p when it validates; otherwise its validation failure,
// as "ChainSecurityProfile.ComputeHash: " and the failure's text.
func (p *ChainSecurityProfile) ComputeHash() (ProfileDigest, error) {
	var d ProfileDigest
	digest := (*C.uint8_t)(unsafe.Pointer(&d[0]))
	var err error
	if p == nil {
		err = call(func(e *C.qor_error) C.qor_status { return C.qor_profile_compute_hash(nil, digest, e) })
	} else {
		c, name := p.toC()
		err = call(func(e *C.qor_error) C.qor_status {
			return C.profile_compute_hash(c, charPtr(name), bytesPtr(p.AllowedProofBackends),
				bytesPtr(p.AllowedProofFormats), digest, e)
		})
	}
	if err != nil {
		return ProfileDigest{}, err
	}
	return d, nil
}

// Validate is the validation of a bridge profile: nil, or the first check it fails (ErrBridge...;
// ErrBridgeProfileNil for a nil p).
func (p *BridgeProfile) Validate() error {
	if p == nil {
		return call(func(e *C.qor_error) C.qor_status { return C.qor_bridge_profile_validate(nil, e) })
	}
	name := []byte(p.Name)
	c := C.qor_bridge_profile{
		profile_id:                C.uint32_t(p.ProfileID),
		name_len:                  C.uint64_t(len(name)),
		source_finality_scheme:    C.uint8_t(p.SourceFinalityScheme),
		dest_finality_scheme:      C.uint8_t(p.DestFinalityScheme),
		proof_policy_id:           C.uint8_t(p.ProofPolicyID),
		bridge_admin_scheme:       C.uint8_t(p.BridgeAdminScheme),
		bridge_pause_scheme:       C.uint8_t(p.BridgePauseScheme),
		hash_suite_id:             C.uint8_t(p.HashSuiteID),
		allows_classical_admin:    C.bool(p.AllowsClassicalAdmin),
		allows_bls_aggregate:      C.bool(p.AllowsBLSAggregate),
		allows_kzg_commitment:     C.bool(p.AllowsKZGCommitment),
		allows_groth16_wrap:       C.bool(p.AllowsGroth16Wrap),
		allows_pairing_precompile: C.bool(p.AllowsPairingPrecompile),
		post_quantum_end_to_end:   C.bool(p.PostQuantumEndToEnd),
	}
	return call(func(e *C.qor_error) C.qor_status { return C.bridge_profile_validate(c, charPtr(name), e) })
}

// toC is p without its name and lists, which the C side sets (profile_validate), and the name's
// bytes.
func (p *ChainSecurityProfile) toC() (C.qor_chain_security_profile, []byte) {
	name := []byte(p.ProfileName)
	return C.qor_chain_security_profile{
		profile_id:                 C.uint32_t(p.ProfileID),
		profile_name_len:           C.uint64_t(len(name)),
		profile_hash:               *(*[C.QOR_PROFILE_DIGEST_SIZE]C.uint8_t)(unsafe.Pointer(&p.ProfileHash)),
		hash_suite_id:              C.uint8_t(p.HashSuiteID),
		identity_scheme_id:         C.uint8_t(p.IdentitySchemeID),
		finality_scheme_id:         C.uint8_t(p.FinalitySchemeID),
		high_value_scheme_id:       C.uint8_t(p.HighValueSchemeID),
		proof_policy_id:            C.uint8_t(p.ProofPolicyID),
		allowed_proof_backends_len: C.size_t(len(p.AllowedProofBackends)),
		allowed_proof_formats_len:  C.size_t(len(p.AllowedProofFormats)),
		min_soundness_bits:         C.uint16_t(p.MinSoundnessBits),
		min_hash_output_bits:       C.uint16_t(p.MinHashOutputBits),
		require_transparent:        C.bool(p.RequireTransparent),
		forbid_pairings:            C.bool(p.ForbidPairings),
		forbid_kzg:                 C.bool(p.ForbidKZG),
		forbid_trusted_setup:       C.bool(p.ForbidTrustedSetup),
		forbid_classical_snarks:    C.bool(p.ForbidClassicalSNARKs),
		forbid_dev_proofs:          C.bool(p.ForbidDevProofs),
		forbid_fallbacks:           C.bool(p.ForbidFallbacks),
		wallet_scheme_id:           C.uint8_t(p.WalletSchemeID),
		tx_scheme_id:               C.uint8_t(p.TxSchemeID),
		contract_auth_id:           C.uint8_t(p.ContractAuthID),
		key_exchange_id:            C.uint8_t(p.KeyExchangeID),
		high_value_kem:             C.uint8_t(p.HighValueKEM),
		recovery_scheme_id:         C.uint8_t(p.RecoverySchemeID),
		forbid_ecdsa_wallets:       C.bool(p.ForbidECDSAWallets),
		forbid_ecdsa_contract_auth: C.bool(p.ForbidECDSAContractAuth),
		forbid_bls_contract_auth:   C.bool(p.ForbidBLSContractAuth),
		forbid_classical_kem:       C.bool(p.ForbidClassicalKEM),
		require_typed_tx_auth:      C.bool(p.RequireTypedTxAuth),
	}, name
}

// Builtin names one of the engine's built-in chain security profiles.
type Builtin int

// The built-in chain security profiles.
const (
	StrictPQ                  Builtin = C.QOR_PROFILE_STRICT_PQ
	Permissive                Builtin = C.QOR_PROFILE_PERMISSIVE
	FIPS                      Builtin = C.QOR_PROFILE_FIPS
	ForkClassicalCompatUnsafe Builtin = C.QOR_PROFILE_FORK_CLASSICAL_COMPAT_UNSAFE
)

// BuiltinBridge names one of the engine's built-in bridge profiles.
type BuiltinBridge int

// The built-in bridge profiles.
const (
	BridgeStrictPQ        BuiltinBridge = C.QOR_BRIDGE_PROFILE_STRICT_PQ
	BridgeClassicalCompat BuiltinBridge = C.QOR_BRIDGE_PROFILE_CLASSICAL_COMPAT
)

// BuiltinProfile is a copy of the built-in chain security profile which, its ProfileHash holding
// its digest; ErrBadArgument for a value that names none.
func BuiltinProfile(which Builtin) (ChainSecurityProfile, error) {
	if Builtin(C.int(which)) != which {
		return ChainSecurityProfile{}, badSelector(int(which))
	}
	var c C.qor_chain_security_profile
	if err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_builtin_profile(C.int(which), &c, e)
	}); err != nil {
		return ChainSecurityProfile{}, err
	}
	return ChainSecurityProfile{
		ProfileID:               uint32(c.profile_id),
		ProfileName:             C.GoStringN(c.profile_name, C.int(c.profile_name_len)),
		ProfileHash:             *(*ProfileDigest)(unsafe.Pointer(&c.profile_hash)),
		HashSuiteID:             uint8(c.hash_suite_id),
		IdentitySchemeID:        uint8(c.identity_scheme_id),
		FinalitySchemeID:        uint8(c.finality_scheme_id),
		HighValueSchemeID:       uint8(c.high_value_scheme_id),
		ProofPolicyID:           uint8(c.proof_policy_id),
		AllowedProofBackends:    C.GoBytes(unsafe.Pointer(c.allowed_proof_backends), C.int(c.allowed_proof_backends_len)),
		AllowedProofFormats:     C.GoBytes(unsafe.Pointer(c.allowed_proof_formats), C.int(c.allowed_proof_formats_len)),
		MinSoundnessBits:        uint16(c.min_soundness_bits),
		MinHashOutputBits:       uint16(c.min_hash_output_bits),
		RequireTransparent:      bool(c.require_transparent),
		ForbidPairings:          bool(c.forbid_pairings),
		ForbidKZG:               bool(c.forbid_kzg),
		ForbidTrustedSetup:      bool(c.forbid_trusted_setup),
		ForbidClassicalSNARKs:   bool(c.forbid_classical_snarks),
		ForbidDevProofs:         bool(c.forbid_dev_proofs),
		ForbidFallbacks:         bool(c.forbid_fallbacks),
		WalletSchemeID:          uint8(c.wallet_scheme_id),
		TxSchemeID:              uint8(c.tx_scheme_id),
		ContractAuthID:          uint8(c.contract_auth_id),
		KeyExchangeID:           uint8(c.key_exchange_id),
		HighValueKEM:            uint8(c.high_value_kem),
		RecoverySchemeID:        uint8(c.recovery_scheme_id),
		ForbidECDSAWallets:      bool(c.forbid_ecdsa_wallets),
		ForbidECDSAContractAuth: bool(c.forbid_ecdsa_contract_auth),
		ForbidBLSContractAuth:   bool(c.forbid_bls_contract_auth),
		ForbidClassicalKEM:      bool(c.forbid_classical_kem),
		RequireTypedTxAuth:      bool(c.require_typed_tx_auth),
	}, nil
}

// BuiltinBridgeProfile is a copy of the built-in bridge profile which; ErrBadArgument for a value
// that names none.
func BuiltinBridgeProfile(which BuiltinBridge) (BridgeProfile, error) {
	if BuiltinBridge(C.int(which)) != which {
		return BridgeProfile{}, badSelector(int(which))
	}
	var c C.qor_bridge_profile
	if err := call(func(e *C.qor_error) C.qor_status {
		return C.qor_builtin_bridge_profile(C.int(which), &c, e)
	}); err != nil {
		return BridgeProfile{}, err
	}
	return BridgeProfile{
		ProfileID:               uint32(c.profile_id),
		Name:                    C.GoStringN(c.name, C.int(c.name_len)),
		SourceFinalityScheme:    uint8(c.source_finality_scheme),
		DestFinalityScheme:      uint8(c.dest_finality_scheme),
		ProofPolicyID:           uint8(c.proof_policy_id),
		BridgeAdminScheme:       uint8(c.bridge_admin_scheme),
		BridgePauseScheme:       uint8(c.bridge_pause_scheme),
		HashSuiteID:             uint8(c.hash_suite_id),
		AllowsClassicalAdmin:    bool(c.allows_classical_admin),
		AllowsBLSAggregate:      bool(c.allows_bls_aggregate),
		AllowsKZGCommitment:     bool(c.allows_kzg_commitment),
		AllowsGroth16Wrap:       bool(c.allows_groth16_wrap),
		AllowsPairingPrecompile: bool(c.allows_pairing_precompile),
		PostQuantumEndToEnd:     bool(c.post_quantum_end_to_end),
	}, nil
}

// badSelector refuses a selector beyond the C int the library takes.
func badSelector(which int) error {
	return &Error{Text: fmt.Sprintf("qor: no built-in profile %d", which), Sentinel: ErrBadArgument}
}
