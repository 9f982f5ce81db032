// Package ops answers the operations of the engine's case catalogue (the pellar-diff protocol
// and the extended suite's rows) with the qor package's public API. The wrapper and the tests
// that read the vector files share it, so both judge the same calls.
//
// Inputs are JSON values as encoding/json gives them with UseNumber: strings (hex bytes, lists of
// fixed-width items back to back, texts, and 64-bit integers in decimal as the protocol sends
// them), json.Number for integers as the vector files write them, and booleans. Outputs are Go
// values: []byte for bytes, string for texts, bool, uint8, uint16 and uint32 for the narrow
// integers and uint64 and int64 for the wide ones.
package ops

import (
	"encoding/binary"
	"encoding/hex"
	"encoding/json"
	"errors"
	"fmt"
	"sort"
	"strconv"

	"qor"
)

// Outputs are an operation's results by key.
type Outputs map[string]any

// Malformed is a case the operation cannot be asked: a key missing or of the wrong kind, a
// length that is not the operation's. It is not the engine's refusal.
type Malformed struct{ Reason string }

func (m *Malformed) Error() string { return "malformed case: " + m.Reason }

// Names lists the operations Run answers, sorted.
func Names() []string {
	names := make([]string, 0, len(operations))
	for name := range operations {
		names = append(names, name)
	}
	sort.Strings(names)
	return names
}

// Run answers operation op on the inputs in. It gives the outputs, or the binding's refusal (a
// *qor.Error), or a *Malformed; unread lists, sorted, the keys of in the operation did not read.
func Run(op string, in map[string]any) (out Outputs, unread []string, err error) {
	body, ok := operations[op]
	if !ok {
		return nil, nil, &Malformed{fmt.Sprintf("unknown operation %q", op)}
	}
	r := &reader{in: in, read: map[string]bool{}}
	defer func() {
		if v := recover(); v != nil {
			m, ok := v.(*Malformed)
			if !ok {
				panic(v)
			}
			out, unread, err = nil, nil, m
		}
	}()
	out, err = body(r)
	for key := range in {
		if !r.read[key] {
			unread = append(unread, key)
		}
	}
	sort.Strings(unread)
	var refusal *qor.Error
	if err != nil && !errors.As(err, &refusal) {
		return nil, unread, &Malformed{err.Error()}
	}
	return out, unread, err
}

// reader reads inputs by kind; a malformed one panics with *Malformed, which Run recovers.
type reader struct {
	in   map[string]any
	read map[string]bool
}

func (r *reader) fail(key, format string, args ...any) {
	panic(&Malformed{key + ": " + fmt.Sprintf(format, args...)})
}

func (r *reader) value(key string) any {
	v, ok := r.in[key]
	if !ok {
		r.fail(key, "missing")
	}
	r.read[key] = true
	return v
}

func (r *reader) text(key string) string {
	s, ok := r.value(key).(string)
	if !ok {
		r.fail(key, "not a text")
	}
	return s
}

func (r *reader) boolean(key string) bool {
	b, ok := r.value(key).(bool)
	if !ok {
		r.fail(key, "not a boolean")
	}
	return b
}

// bytes reads lower-case hex.
func (r *reader) bytes(key string) []byte {
	s := r.text(key)
	for _, c := range []byte(s) {
		if !('0' <= c && c <= '9' || 'a' <= c && c <= 'f') {
			r.fail(key, "not lower-case hex")
		}
	}
	b, err := hex.DecodeString(s)
	if err != nil {
		r.fail(key, "%v", err)
	}
	return b
}

func (r *reader) fixed(key string, size int) []byte {
	b := r.bytes(key)
	if len(b) != size {
		r.fail(key, "%d bytes, not %d", len(b), size)
	}
	return b
}

// list reads items of `width` bytes back to back.
func (r *reader) list(key string, width int) [][]byte {
	b := r.bytes(key)
	if len(b)%width != 0 {
		r.fail(key, "%d bytes is not a whole number of %d-byte items", len(b), width)
	}
	items := make([][]byte, len(b)/width)
	for i := range items {
		items[i] = b[i*width : (i+1)*width]
	}
	return items
}

// digits is an integer's decimal text: a JSON number, or a string as the protocol sends 64-bit
// integers.
func (r *reader) digits(key string) string {
	switch v := r.value(key).(type) {
	case json.Number:
		return v.String()
	case string:
		return v
	}
	r.fail(key, "not an integer")
	return ""
}

func (r *reader) unsigned(key string, bits int) uint64 {
	u, err := strconv.ParseUint(r.digits(key), 10, bits)
	if err != nil {
		r.fail(key, "not an unsigned %d-bit integer", bits)
	}
	return u
}

func (r *reader) u8(key string) uint8   { return uint8(r.unsigned(key, 8)) }
func (r *reader) u16(key string) uint16 { return uint16(r.unsigned(key, 16)) }
func (r *reader) u32(key string) uint32 { return uint32(r.unsigned(key, 32)) }
func (r *reader) u64(key string) uint64 { return r.unsigned(key, 64) }

func (r *reader) i64(key string) int64 {
	i, err := strconv.ParseInt(r.digits(key), 10, 64)
	if err != nil {
		r.fail(key, "not a signed 64-bit integer")
	}
	return i
}

func (r *reader) id(key string) (id qor.ID) {
	copy(id[:], r.fixed(key, len(id)))
	return id
}

func (r *reader) nodeID(key string) (n qor.NodeID) {
	copy(n[:], r.fixed(key, len(n)))
	return n
}

func (r *reader) nodeIDs(key string) []qor.NodeID {
	items := r.list(key, len(qor.NodeID{}))
	nodes := make([]qor.NodeID, len(items))
	for i, item := range items {
		copy(nodes[i][:], item)
	}
	return nodes
}

func (r *reader) position() qor.VotePosition {
	return qor.VotePosition{
		ChainID:            r.id("chain_id"),
		Height:             r.u64("height"),
		Round:              r.u32("round"),
		BlockID:            r.id("block_id"),
		ParentID:           r.id("parent_id"),
		CanonicalID:        r.id("canonical_id"),
		ParentCanonicalID:  r.id("parent_canonical_id"),
		ExecutionStateRoot: r.id("execution_state_root"),
		PayloadRoot:        r.id("payload_root"),
		ValidatorSetRoot:   r.id("validator_set_root"),
	}
}

func putPosition(out Outputs, p *qor.VotePosition) {
	out["chain_id"] = p.ChainID[:]
	out["height"] = p.Height
	out["round"] = p.Round
	out["block_id"] = p.BlockID[:]
	out["parent_id"] = p.ParentID[:]
	out["canonical_id"] = p.CanonicalID[:]
	out["parent_canonical_id"] = p.ParentCanonicalID[:]
	out["execution_state_root"] = p.ExecutionStateRoot[:]
	out["payload_root"] = p.PayloadRoot[:]
	out["validator_set_root"] = p.ValidatorSetRoot[:]
}

// votes reads vote records as the encoding writes them: node ID, accept byte 0 or 1, 4-byte
// big-endian signature length, signature; vote_count must be their number.
func (r *reader) votes() []qor.SignedVote {
	records := r.bytes("votes")
	var votes []qor.SignedVote
	for len(records) > 0 {
		var v qor.SignedVote
		if len(records) < 25 || records[20] > 1 {
			r.fail("votes", "not a sequence of whole vote records")
		}
		copy(v.NodeID[:], records)
		v.Accept = records[20] == 1
		length := binary.BigEndian.Uint32(records[21:25])
		records = records[25:]
		if uint64(length) > uint64(len(records)) {
			r.fail("votes", "not a sequence of whole vote records")
		}
		v.Signature, records = records[:length], records[length:]
		votes = append(votes, v)
	}
	if uint64(len(votes)) != uint64(r.u32("vote_count")) {
		r.fail("vote_count", "not the number of records in votes")
	}
	return votes
}

func voteRecords(votes []qor.SignedVote) []byte {
	var b []byte
	for _, v := range votes {
		b = append(b, v.NodeID[:]...)
		accept := byte(0)
		if v.Accept {
			accept = 1
		}
		b = append(b, accept)
		b = binary.BigEndian.AppendUint32(b, uint32(len(v.Signature)))
		b = append(b, v.Signature...)
	}
	return b
}

func (r *reader) cert() *qor.QuorumCert {
	return &qor.QuorumCert{
		Version:   r.u16("version"),
		Type:      qor.QCType(r.u8("qc_type")),
		Tier:      qor.Finality(r.u8("tier")),
		Position:  r.position(),
		Threshold: r.u32("threshold"),
		Votes:     r.votes(),
	}
}

// committee reads the committee's keys: nodes and pubkeys, node i holding key i.
func (r *reader) committee() []qor.NodeKey {
	nodes := r.nodeIDs("nodes")
	pks := r.list("pubkeys", len(qor.PublicKey{}))
	if len(nodes) != len(pks) {
		r.fail("pubkeys", "%d keys for %d nodes", len(pks), len(nodes))
	}
	keys := make([]qor.NodeKey, len(nodes))
	for i := range keys {
		keys[i].NodeID = nodes[i]
		copy(keys[i].PublicKey[:], pks[i])
	}
	return keys
}

// judge decodes the certificate in wire, builds the committee's key table and runs check: the
// first refusal on the way is the answer, as the engine's caller would see it.
func judge(r *reader, check func(*qor.QuorumCert, *qor.KeyTable) error) (Outputs, error) {
	wire, keys := r.bytes("wire"), r.committee()
	var qc qor.QuorumCert
	if err := qc.UnmarshalBinary(wire); err != nil {
		return nil, err
	}
	table, err := qor.KeyTableFromCompressed(keys)
	if err != nil {
		return nil, err
	}
	defer table.Close()
	return status(check(&qc, table))
}

func ok() Outputs { return Outputs{"ok": true} }

func (r *reader) profile() *qor.ChainSecurityProfile {
	return &qor.ChainSecurityProfile{
		ProfileID:               r.u32("profile_id"),
		ProfileName:             r.text("profile_name"),
		HashSuiteID:             r.u8("hash_suite_id"),
		IdentitySchemeID:        r.u8("identity_scheme_id"),
		FinalitySchemeID:        r.u8("finality_scheme_id"),
		HighValueSchemeID:       r.u8("high_value_scheme_id"),
		ProofPolicyID:           r.u8("proof_policy_id"),
		AllowedProofBackends:    r.bytes("allowed_proof_backends"),
		AllowedProofFormats:     r.bytes("allowed_proof_formats"),
		MinSoundnessBits:        r.u16("min_soundness_bits"),
		MinHashOutputBits:       r.u16("min_hash_output_bits"),
		RequireTransparent:      r.boolean("require_transparent"),
		ForbidPairings:          r.boolean("forbid_pairings"),
		ForbidKZG:               r.boolean("forbid_kzg"),
		ForbidTrustedSetup:      r.boolean("forbid_trusted_setup"),
		ForbidClassicalSNARKs:   r.boolean("forbid_classical_snarks"),
		ForbidDevProofs:         r.boolean("forbid_dev_proofs"),
		ForbidFallbacks:         r.boolean("forbid_fallbacks"),
		WalletSchemeID:          r.u8("wallet_scheme_id"),
		TxSchemeID:              r.u8("tx_scheme_id"),
		ContractAuthID:          r.u8("contract_auth_id"),
		KeyExchangeID:           r.u8("key_exchange_id"),
		HighValueKEM:            r.u8("high_value_kem"),
		RecoverySchemeID:        r.u8("recovery_scheme_id"),
		ForbidECDSAWallets:      r.boolean("forbid_ecdsa_wallets"),
		ForbidECDSAContractAuth: r.boolean("forbid_ecdsa_contract_auth"),
		ForbidBLSContractAuth:   r.boolean("forbid_bls_contract_auth"),
		ForbidClassicalKEM:      r.boolean("forbid_classical_kem"),
		RequireTypedTxAuth:      r.boolean("require_typed_tx_auth"),
	}
}

func (r *reader) bridge() *qor.BridgeProfile {
	return &qor.BridgeProfile{
		ProfileID:               r.u32("profile_id"),
		Name:                    r.text("profile_name"),
		SourceFinalityScheme:    r.u8("source_finality_scheme"),
		DestFinalityScheme:      r.u8("dest_finality_scheme"),
		ProofPolicyID:           r.u8("proof_policy_id"),
		BridgeAdminScheme:       r.u8("bridge_admin_scheme"),
		BridgePauseScheme:       r.u8("bridge_pause_scheme"),
		HashSuiteID:             r.u8("hash_suite_id"),
		AllowsClassicalAdmin:    r.boolean("allows_classical_admin"),
		AllowsBLSAggregate:      r.boolean("allows_bls_aggregate"),
		AllowsKZGCommitment:     r.boolean("allows_kzg_commitment"),
		AllowsGroth16Wrap:       r.boolean("allows_groth16_wrap"),
		AllowsPairingPrecompile: r.boolean("allows_pairing_precompile"),
		PostQuantumEndToEnd:     r.boolean("post_quantum_end_to_end"),
	}
}

// one is the outputs of a call with one result, or its refusal.
func one(key string, v any, err error) (Outputs, error) {
	if err != nil {
		return nil, err
	}
	return Outputs{key: v}, nil
}

func status(err error) (Outputs, error) {
	if err != nil {
		return nil, err
	}
	return ok(), nil
}

var operations = map[string]func(r *reader) (Outputs, error){
	"two_thirds_stake_floor": func(r *reader) (Outputs, error) {
		return Outputs{"two_thirds_floor": qor.TwoThirdsStakeFloor(r.u64("total"))}, nil
	},
	"half_stake_floor": func(r *reader) (Outputs, error) {
		return Outputs{"half_floor": qor.HalfStakeFloor(r.u64("total"))}, nil
	},
	"equal_stake_supermajority_threshold": func(r *reader) (Outputs, error) {
		return Outputs{"equal_stake_supermajority": qor.EqualStakeSupermajorityThreshold(r.i64("n"))}, nil
	},
	"vesk_quorum": func(r *reader) (Outputs, error) {
		return Outputs{"vesk_quorum": qor.VeskQuorum(r.i64("n"))}, nil
	},
	"vesk_signer_floor": func(r *reader) (Outputs, error) {
		return Outputs{"vesk_signer_floor": qor.VeskSignerFloor(r.i64("n"))}, nil
	},
	"alpha_for_k": func(r *reader) (Outputs, error) {
		return Outputs{"alpha_for_k": qor.AlphaForK(r.i64("n"))}, nil
	},
	"vote_message": func(r *reader) (Outputs, error) {
		p := r.position()
		m := p.VoteMessage(r.boolean("accept"))
		return Outputs{"message": m[:]}, nil
	},
	"secret_key_from_seed": func(r *reader) (Outputs, error) {
		sk, err := qor.SecretKeyFromSeed(r.bytes("seed"))
		return one("sk", sk[:], err)
	},
	"secret_key_from_bytes": func(r *reader) (Outputs, error) {
		sk, err := qor.SecretKeyFromBytes(r.bytes("bytes"))
		return one("sk", sk[:], err)
	},
	"public_key": func(r *reader) (Outputs, error) {
		sk, err := qor.SecretKeyFromBytes(r.bytes("sk"))
		if err != nil {
			return nil, err
		}
		pk, err := sk.PublicKey()
		return one("pk", pk[:], err)
	},
	"sign": func(r *reader) (Outputs, error) {
		msg := r.bytes("message")
		sk, err := qor.SecretKeyFromBytes(r.bytes("sk"))
		if err != nil {
			return nil, err
		}
		sig, err := sk.Sign(msg)
		return one("sig", sig[:], err)
	},
	"verify": func(r *reader) (Outputs, error) {
		msg, pkBytes, sigBytes := r.bytes("message"), r.bytes("pk"), r.bytes("sig")
		// A key or signature of another length does not decode, and so verifies nothing.
		var pk qor.PublicKey
		var sig qor.Signature
		valid := len(pkBytes) == len(pk) && len(sigBytes) == len(sig)
		if valid {
			copy(pk[:], pkBytes)
			copy(sig[:], sigBytes)
			valid = pk.Verify(sig, msg)
		}
		return Outputs{"valid": valid}, nil
	},
	"public_key_from_bytes": func(r *reader) (Outputs, error) {
		pk, err := qor.PublicKeyFromBytes(r.bytes("bytes"))
		return one("pk", pk[:], err)
	},
	"signature_from_bytes": func(r *reader) (Outputs, error) {
		sig, err := qor.SignatureFromBytes(r.bytes("bytes"))
		return one("sig", sig[:], err)
	},
	"batch_verify": func(r *reader) (Outputs, error) {
		msg := r.bytes("message")
		pks := r.list("pks", len(qor.PublicKey{}))
		sigs := r.list("sigs", len(qor.Signature{}))
		if len(pks) != len(sigs) {
			r.fail("sigs", "%d signatures for %d keys", len(sigs), len(pks))
		}
		batch := make([]qor.KeyedSignature, len(pks))
		for i := range batch {
			copy(batch[i].PublicKey[:], pks[i])
			copy(batch[i].Signature[:], sigs[i])
		}
		return Outputs{"first_invalid": uint32(qor.BatchVerify(msg, batch))}, nil
	},
	"node_id_string": func(r *reader) (Outputs, error) {
		n := r.nodeID("node_id")
		quoted, err := n.MarshalJSON()
		if err != nil {
			return nil, err
		}
		return Outputs{"text": n.String(), "json": string(quoted)}, nil
	},
	"node_id_from_string": func(r *reader) (Outputs, error) {
		n, err := qor.NodeIDFromString(r.text("text"))
		return one("node_id", n[:], err)
	},
	"node_id_unmarshal_json": func(r *reader) (Outputs, error) {
		n := r.nodeID("target")
		err := n.UnmarshalJSON([]byte(r.text("json")))
		return one("node_id", n[:], err)
	},
	"short_id_from_string": func(r *reader) (Outputs, error) {
		id, err := qor.ShortIDFromString(r.text("text"))
		return one("short_id", id[:], err)
	},
	"short_id_from_prefixed_string": func(r *reader) (Outputs, error) {
		id, err := qor.ShortIDFromPrefixedString(r.text("text"), r.text("prefix"))
		return one("short_id", id[:], err)
	},
	"to_short_id": func(r *reader) (Outputs, error) {
		id, err := qor.ToShortID(r.bytes("bytes"))
		return one("short_id", id[:], err)
	},
	"cb58_encode": func(r *reader) (Outputs, error) {
		text, err := qor.CB58Encode(r.bytes("bytes"))
		return one("text", text, err)
	},
	"cb58_decode": func(r *reader) (Outputs, error) {
		b, err := qor.CB58Decode(r.text("text"))
		return one("bytes", b, err)
	},
	"hex_decode": func(r *reader) (Outputs, error) {
		b, err := qor.HexDecode(r.text("text"))
		return one("bytes", b, err)
	},
	"marshal_binary": func(r *reader) (Outputs, error) {
		wire, err := r.cert().MarshalBinary()
		return one("wire", wire, err)
	},
	"unmarshal_binary": func(r *reader) (Outputs, error) {
		var qc qor.QuorumCert
		if err := qc.UnmarshalBinary(r.bytes("wire")); err != nil {
			return nil, err
		}
		out := Outputs{
			"version":    qc.Version,
			"qc_type":    uint8(qc.Type),
			"tier":       uint8(qc.Tier),
			"threshold":  qc.Threshold,
			"vote_count": uint32(len(qc.Votes)),
			"votes":      voteRecords(qc.Votes),
		}
		putPosition(out, &qc.Position)
		return out, nil
	},
	"key_table": func(r *reader) (Outputs, error) {
		table, err := qor.KeyTableFromCompressed(r.committee())
		if err != nil {
			return nil, err
		}
		table.Close()
		return ok(), nil
	},
	"key_table_from_secret_keys": func(r *reader) (Outputs, error) {
		nodes := r.nodeIDs("nodes")
		sks := r.list("sks", len(qor.SecretKey{}))
		if len(nodes) != len(sks) {
			r.fail("sks", "%d secret keys for %d nodes", len(sks), len(nodes))
		}
		keys := make([]qor.NodeSecretKey, len(nodes))
		for i := range keys {
			keys[i].NodeID = nodes[i]
			copy(keys[i].SecretKey[:], sks[i])
		}
		table, err := qor.KeyTableFromSecretKeys(keys)
		if err != nil {
			return nil, err
		}
		table.Close()
		return ok(), nil
	},
	"cert_verify": func(r *reader) (Outputs, error) {
		return judge(r, func(qc *qor.QuorumCert, t *qor.KeyTable) error { return qc.Verify(t, 0) })
	},
	"cert_verify_for_policy": func(r *reader) (Outputs, error) {
		required, tier := r.u32("required_threshold"), qor.Finality(r.u8("accepted_tier"))
		return judge(r, func(qc *qor.QuorumCert, t *qor.KeyTable) error {
			return qc.VerifyForPolicy(t, 0, required, tier)
		})
	},
	"profile_validate": func(r *reader) (Outputs, error) {
		return status(r.profile().Validate())
	},
	"profile_hash": func(r *reader) (Outputs, error) {
		d, err := r.profile().ComputeHash()
		return one("digest", d[:], err)
	},
	"bridge_profile_validate": func(r *reader) (Outputs, error) {
		return status(r.bridge().Validate())
	},
}
