package qor_test

import (
	"encoding/json"
	"errors"
	"math"
	"reflect"
	"testing"

	"qor"
)

// Input the library refuses comes back as an ordinary error with its sentinel; an integer beyond
// what the library takes is refused before the call, never truncated into another value.
func TestBadInputIsAnError(t *testing.T) {
	var zero qor.SecretKey
	for _, c := range []struct {
		name string
		err  error
		want *qor.Sentinel
	}{
		{"public key of 47 bytes", second(qor.PublicKeyFromBytes(make([]byte, 47))), qor.ErrPublicKeyLength},
		{"signature of no bytes", second(qor.SignatureFromBytes(nil)), qor.ErrFailedSignatureDecompress},
		{"secret key of 31 bytes", second(qor.SecretKeyFromBytes(make([]byte, 31))), qor.ErrFailedSecretKeyDeserialize},
		{"public key of the zero secret key", second(zero.PublicKey()), qor.ErrFailedSecretKeyDeserialize},
		{"signing with the zero secret key", second(zero.Sign(nil)), qor.ErrFailedSecretKeyDeserialize},
		{"odd hex", second(qor.HexDecode("abc")), qor.ErrInvalidHex},
		{"non-hex", second(qor.HexDecode("zz")), qor.ErrInvalidHex},
		{"cb58 that is no Base58", second(qor.CB58Decode("0OIl")), qor.ErrBase58Decoding},
		{"short ID of 19 bytes", second(qor.ToShortID(make([]byte, 19))), qor.ErrInvalidHashLen},
		{"certificate of no bytes", new(qor.QuorumCert).UnmarshalBinary(nil), qor.ErrQCHeaderTruncated},
		{"built-in profile 4", second(qor.BuiltinProfile(4)), qor.ErrBadArgument},
		{"built-in profile 2^32", second(qor.BuiltinProfile(1 << 32)), qor.ErrBadArgument},
		{"built-in bridge profile -1", second(qor.BuiltinBridgeProfile(-1)), qor.ErrBadArgument},
		{"workers of -1 threads", second(qor.NewWorkers(-1)), qor.ErrBadArgument},
	} {
		if !errors.Is(c.err, c.want) {
			t.Errorf("%s: %v, want %q", c.name, c.err, c.want)
		}
	}
}

// Each status of the C interface itself is its own sentinel; a status from a later library is
// ErrInternal.
func TestInterfaceStatusesAreTheirOwnSentinels(t *testing.T) {
	for status, want := range map[int]*qor.Sentinel{
		1: qor.ErrBadArgument, 2: qor.ErrBufferTooSmall, 3: qor.ErrOutOfMemory, 4: qor.ErrInternal, 999: qor.ErrInternal,
	} {
		if got := qor.SentinelOf(status); got != want {
			t.Errorf("status %d: %q, want %q", status, got, want)
		}
	}
}

// A certificate's signature may be up to 4 GiB long: its length keeps its full width on the way
// to a Go slice (2^31 is no negative int, 2^32 + 5 no 5), and a length no slice holds is refused.
func TestSignatureLengthsKeepTheirWidth(t *testing.T) {
	if math.MaxInt < 1<<32 {
		t.Skip("an int of 32 bits holds no length of 4 GiB")
	}
	for _, n := range []uint64{0, 96, 1 << 31, 1<<32 - 1, 1<<32 + 5} {
		if got, err := qor.SliceLen(n); err != nil || uint64(got) != n {
			t.Errorf("%d bytes: length %d, %v", n, got, err)
		}
	}
	if _, err := qor.SliceLen(math.MaxUint64); !errors.Is(err, qor.ErrOutOfMemory) {
		t.Errorf("2^64 - 1 bytes: %v, want ErrOutOfMemory", err)
	}
}

// Error texts come whole, NUL bytes of the quoted input included.
func TestErrorTextKeepsEveryByte(t *testing.T) {
	_, err := qor.NodeIDFromString("\x00x")
	const want = "ID: \x00x is missing the prefix: NodeID-"
	if !errors.Is(err, qor.ErrMissingPrefix) || err.Error() != want {
		t.Errorf("got %q, want %q", err, want)
	}
}

// A failed decode leaves the certificate as it was.
func TestUnmarshalBinaryRefusalKeepsTheCertificate(t *testing.T) {
	s := signedCert(t, 2)
	wire, err := s.qc.MarshalBinary()
	if err != nil {
		t.Fatal(err)
	}
	qc := s.qc
	if err := qc.UnmarshalBinary(append(wire, 0)); !errors.Is(err, qor.ErrQCTrailingBytes) {
		t.Fatalf("got %v, want ErrQCTrailingBytes", err)
	}
	if !reflect.DeepEqual(qc, s.qc) {
		t.Error("the refused decode changed the certificate")
	}
}

// NodeID is a json.Marshaler and json.Unmarshaler with the engine's rules.
func TestNodeIDInEncodingJSON(t *testing.T) {
	type record struct {
		Voter qor.NodeID `json:"voter"`
	}
	in := record{Voter: qor.NodeID{19: 1}}
	b, err := json.Marshal(in)
	if err != nil {
		t.Fatal(err)
	}
	if want := `{"voter":"` + in.Voter.String() + `"}`; string(b) != want {
		t.Errorf("got %s, want %s", b, want)
	}
	var out record
	if err := json.Unmarshal(b, &out); err != nil || out != in {
		t.Errorf("got %v (%v), want %v", out, err, in)
	}
	// null leaves the node ID unchanged; a text without quotes is refused and changes nothing;
	// a quoted text that does not parse is refused and leaves the zero node ID.
	if err := json.Unmarshal([]byte(`{"voter":null}`), &out); err != nil || out != in {
		t.Errorf("null: got %v (%v), want %v", out, err, in)
	}
	if err := out.Voter.UnmarshalJSON([]byte("NodeID-xyzxyz")); !errors.Is(err, qor.ErrMissingQuotes) || out != in {
		t.Errorf("no quotes: got %v (%v)", out, err)
	}
	if err := out.Voter.UnmarshalJSON([]byte(`"NodeID-xyzxyz"`)); !errors.Is(err, qor.ErrBadChecksum) || out.Voter != (qor.NodeID{}) {
		t.Errorf("bad checksum: got %v (%v), want the zero node ID", out, err)
	}
}

// The workers' threads give the answers of the calling thread alone.
func TestWorkersGiveTheSameVerdicts(t *testing.T) {
	s := signedCert(t, 5)
	table := s.table(t)
	defer table.Close()
	workers, err := qor.NewWorkers(3)
	if err != nil {
		t.Fatal(err)
	}
	defer workers.Close()

	badSig := s.qc
	badSig.Votes = append([]qor.SignedVote(nil), s.qc.Votes...)
	badSig.Votes[3].Signature = s.qc.Votes[2].Signature
	orrin := s.qc
	orrin.Tier = qor.Orrin
	certs := []*qor.QuorumCert{&s.qc, &badSig, &orrin, nil}
	verdicts, err := workers.VerifyMany(certs, table, 0, 4, qor.Vesk)
	if err != nil {
		t.Fatal(err)
	}
	for i, qc := range certs {
		alone := qc.VerifyForPolicy(table, 0, 4, qor.Vesk)
		threaded := workers.VerifyForPolicy(qc, table, 0, 4, qor.Vesk)
		if !reflect.DeepEqual(verdicts[i], alone) || !reflect.DeepEqual(threaded, alone) {
			t.Errorf("certificate %d: VerifyMany %v, Workers.VerifyForPolicy %v, alone %v", i, verdicts[i], threaded, alone)
		}
	}
	if !errors.Is(verdicts[1], qor.ErrQCSigInvalid) || !errors.Is(verdicts[2], qor.ErrQCTierNotAccepted) || !errors.Is(verdicts[3], qor.ErrQCNil) {
		t.Errorf("verdicts %v", verdicts)
	}

	msg := s.qc.Position.VoteMessage(true)
	batch := make([]qor.KeyedSignature, len(s.committee))
	for i := range batch {
		batch[i].PublicKey = s.committee[i].PublicKey
		copy(batch[i].Signature[:], badSig.Votes[i].Signature)
	}
	if first, err := workers.BatchVerify(msg[:], batch); err != nil || first != 3 || qor.BatchVerify(msg[:], batch) != 3 {
		t.Errorf("BatchVerify: %d (%v), want 3 on both", first, err)
	}
}

// The built-in profiles validate and carry their own digests.
func TestBuiltinProfiles(t *testing.T) {
	for _, which := range []qor.Builtin{qor.StrictPQ, qor.Permissive, qor.FIPS, qor.ForkClassicalCompatUnsafe} {
		p, err := qor.BuiltinProfile(which)
		if err != nil {
			t.Fatal(err)
		}
		if d, err := p.ComputeHash(); err != nil || d != p.ProfileHash || d == (qor.ProfileDigest{}) {
			t.Errorf("%s: digest %x (%v), ProfileHash %x", p.ProfileName, d, err, p.ProfileHash)
		}
	}
	for _, which := range []qor.BuiltinBridge{qor.BridgeStrictPQ, qor.BridgeClassicalCompat} {
		p, err := qor.BuiltinBridgeProfile(which)
		if err != nil || p.Validate() != nil {
			t.Errorf("bridge profile %d: %+v (%v, %v)", which, p, err, p.Validate())
		}
	}
}
