package qor_test

import (
	"bytes"
	"encoding/hex"
	"encoding/json"
	"errors"
	"fmt"
	"os"
	"os/exec"
	"path/filepath"
	"reflect"
	"sort"
	"strconv"
	"strings"
	"testing"

	"qor"
	"qor/internal/ops"
)

// The vector files: the six core files in core/, the extended suite in extended/. They are read
// from $PELLAR_VECTORS, an unpacked release of the vectors, when it is set; otherwise the pellar
// program named in $PELLAR writes them into a temporary directory before the tests run.
var (
	corpusDir string
	corpusErr error
)

func TestMain(m *testing.M) {
	if dir := os.Getenv("PELLAR_VECTORS"); dir != "" {
		corpusDir = dir
		os.Exit(m.Run())
	}
	code := func() int {
		dir, err := os.MkdirTemp("", "qor-go-corpus-")
		if err != nil {
			corpusErr = err
			return m.Run()
		}
		defer os.RemoveAll(dir)
		corpusDir, corpusErr = dir, writeCorpus(dir)
		return m.Run()
	}()
	os.Exit(code)
}

func writeCorpus(dir string) error {
	pellar := os.Getenv("PELLAR")
	if pellar == "" {
		return errors.New("set PELLAR_VECTORS to an unpacked release of the vectors, or PELLAR to the pellar program that writes them")
	}
	for _, args := range [][]string{
		{"-out", filepath.Join(dir, "core")},
		{"-suite", "extended", "-out", filepath.Join(dir, "extended")},
	} {
		if err := os.Mkdir(args[len(args)-1], 0o755); err != nil {
			return err
		}
		if out, err := exec.Command(pellar, args...).CombinedOutput(); err != nil {
			return fmt.Errorf("%s %s: %v\n%s", pellar, strings.Join(args, " "), err, out)
		}
	}
	return nil
}

type row = map[string]any

// readRows reads a vector file with its integers exact (json.Number).
func readRows(t *testing.T, suite, file string) []row {
	t.Helper()
	if corpusErr != nil {
		t.Fatal(corpusErr)
	}
	data, err := os.ReadFile(filepath.Join(corpusDir, suite, file))
	if err != nil {
		t.Fatal(err)
	}
	dec := json.NewDecoder(bytes.NewReader(data))
	dec.UseNumber()
	var rows []row
	if err := dec.Decode(&rows); err != nil {
		t.Fatalf("%s: %v", file, err)
	}
	return rows
}

func hexOf(t *testing.T, r row, key string) []byte {
	t.Helper()
	b, err := hex.DecodeString(r[key].(string))
	if err != nil {
		t.Fatalf("%s: %v", key, err)
	}
	return b
}

func uintOf(t *testing.T, r row, key string) uint64 {
	t.Helper()
	u, err := strconv.ParseUint(r[key].(json.Number).String(), 10, 64)
	if err != nil {
		t.Fatalf("%s: %v", key, err)
	}
	return u
}

func intOf(t *testing.T, r row, key string) int64 {
	t.Helper()
	i, err := strconv.ParseInt(r[key].(json.Number).String(), 10, 64)
	if err != nil {
		t.Fatalf("%s: %v", key, err)
	}
	return i
}

// sameValue tells whether an operation's output is the value a vector file holds.
func sameValue(got, want any) bool {
	switch got := got.(type) {
	case []byte:
		w, ok := want.(string)
		return ok && hex.EncodeToString(got) == w
	case string, bool:
		return got == want
	case uint8, uint16, uint32, uint64, int64:
		w, ok := want.(json.Number)
		return ok && fmt.Sprint(got) == w.String()
	}
	return false
}

// checkRefusal checks err against a row's refusal: the exact text, the sentinel by name, and
// errors.Is with that sentinel, whose own text the refusal's must hold.
func checkRefusal(t *testing.T, err error, text, sentinel string) {
	t.Helper()
	var refusal *qor.Error
	if !errors.As(err, &refusal) {
		t.Fatalf("got %v, want the refusal %q (%s)", err, text, sentinel)
	}
	if refusal.Text != text || err.Error() != text {
		t.Errorf("text %q, want %q", refusal.Text, text)
	}
	if sentinel == "" {
		if refusal.Sentinel != nil {
			t.Errorf("sentinel %s, want a plain refusal", refusal.Sentinel.Name())
		}
		return
	}
	if refusal.Sentinel == nil || refusal.Sentinel.Name() != sentinel {
		t.Fatalf("sentinel %v, want %s", refusal.Sentinel, sentinel)
	}
	if !errors.Is(err, refusal.Sentinel) || !strings.Contains(text, refusal.Sentinel.Error()) {
		t.Errorf("%q does not wrap %s %q", text, sentinel, refusal.Sentinel.Error())
	}
}

// Every row of every file of the extended suite, as its manifest lists them: the operation's
// outputs, or its refusal with the exact text and sentinel. Every input key must be read and
// every output key answered, and every handle freed.
func TestExtendedSuite(t *testing.T) {
	before := qor.LiveHandles()
	manifest := readRows(t, "extended", "manifest.json")
	if len(manifest) != 12 {
		t.Errorf("the manifest lists %d files, want 12", len(manifest))
	}
	for _, entry := range manifest {
		file := entry["file"].(string)
		t.Run(file, func(t *testing.T) {
			rows := readRows(t, "extended", file)
			if n := uintOf(t, entry, "rows"); uint64(len(rows)) != n {
				t.Fatalf("%d rows, the manifest says %d", len(rows), n)
			}
			for _, r := range rows {
				t.Run(r["name"].(string), func(t *testing.T) { checkRow(t, r) })
			}
		})
	}
	if after := qor.LiveHandles(); after != before {
		t.Errorf("%d handles left unfreed", after-before)
	}
}

func checkRow(t *testing.T, r row) {
	in := map[string]any{}
	for key, v := range r {
		switch key {
		case "name", "op", "error", "sentinel":
		default:
			in[key] = v
		}
	}
	out, unread, err := ops.Run(r["op"].(string), in)
	if text, refused := r["error"].(string); refused {
		checkRefusal(t, err, text, r["sentinel"].(string))
		if len(unread) > 0 {
			t.Errorf("inputs %q not read", unread)
		}
		return
	}
	if err != nil {
		t.Fatal(err)
	}
	keys := make([]string, 0, len(out))
	for key, got := range out {
		keys = append(keys, key)
		if !sameValue(got, r[key]) {
			if b, isBytes := got.([]byte); isBytes {
				got = hex.EncodeToString(b)
			}
			t.Errorf("%s: got %v, want %v", key, got, r[key])
		}
	}
	sort.Strings(keys)
	if !reflect.DeepEqual(keys, unread) {
		t.Errorf("answered %q; the row holds, beyond the inputs read, %q", keys, unread)
	}
}

func TestVoteMessageFile(t *testing.T) {
	for _, r := range readRows(t, "core", "vote_message.json") {
		t.Run(r["name"].(string), func(t *testing.T) {
			if uintOf(t, r, "version") != uint64(qor.QuorumCertVersion) || uintOf(t, r, "qc_type") != uint64(qor.QCFinality) {
				t.Errorf("version %v and type %v, want the constants", r["version"], r["qc_type"])
			}
			in := map[string]any{}
			for key, v := range r {
				switch key {
				case "name", "version", "qc_type", "message":
				default:
					in[key] = v
				}
			}
			out, unread, err := ops.Run("vote_message", in)
			if err != nil || len(unread) > 0 {
				t.Fatalf("%v; unread %q", err, unread)
			}
			if !sameValue(out["message"], r["message"]) {
				t.Errorf("message %x, want %s", out["message"], r["message"])
			}
		})
	}
}

func TestVoteSignatureFile(t *testing.T) {
	for _, r := range readRows(t, "core", "vote_signature.json") {
		t.Run(r["name"].(string), func(t *testing.T) {
			msg := hexOf(t, r, "message")
			sk, err := qor.SecretKeyFromBytes(hexOf(t, r, "sk"))
			if err != nil {
				t.Fatal(err)
			}
			pk, err := sk.PublicKey()
			if err != nil || !bytes.Equal(pk[:], hexOf(t, r, "pk")) {
				t.Errorf("public key %x (%v), want %s", pk, err, r["pk"])
			}
			sig, err := sk.Sign(msg)
			if err != nil || !bytes.Equal(sig[:], hexOf(t, r, "sig")) {
				t.Errorf("signature %x (%v), want %s", sig, err, r["sig"])
			}
			if !pk.Verify(sig, msg) {
				t.Error("the signature does not verify")
			}
			// The first and last bytes show that the whole message crosses into the library.
			for _, flip := range []struct{ byte, bit int }{{0, 0}, {len(msg) / 2, 3}, {len(msg) - 1, 7}} {
				msg[flip.byte] ^= 1 << flip.bit
				if pk.Verify(sig, msg) {
					t.Errorf("verifies with bit %d of byte %d flipped", flip.bit, flip.byte)
				}
				msg[flip.byte] ^= 1 << flip.bit
			}
		})
	}
}

func TestStakeFloorFile(t *testing.T) {
	for i, r := range readRows(t, "core", "stake_floor.json") {
		total := uintOf(t, r, "total")
		if got, want := qor.TwoThirdsStakeFloor(total), uintOf(t, r, "two_thirds_floor"); got != want {
			t.Errorf("row %d: TwoThirdsStakeFloor(%d) = %d, want %d", i, total, got, want)
		}
		if got, want := qor.HalfStakeFloor(total), uintOf(t, r, "half_floor"); got != want {
			t.Errorf("row %d: HalfStakeFloor(%d) = %d, want %d", i, total, got, want)
		}
	}
}

func TestCommitteeFile(t *testing.T) {
	for i, r := range readRows(t, "core", "committee.json") {
		n := intOf(t, r, "n")
		for _, c := range []struct {
			key string
			f   func(int64) int64
		}{
			{"vesk_quorum", qor.VeskQuorum},
			{"vesk_signer_floor", qor.VeskSignerFloor},
			{"equal_stake_supermajority", qor.EqualStakeSupermajorityThreshold},
			{"alpha_for_k", qor.AlphaForK},
		} {
			if got, want := c.f(n), intOf(t, r, c.key); got != want {
				t.Errorf("row %d: %s(%d) = %d, want %d", i, c.key, n, got, want)
			}
		}
	}
}

// Each certificate rebuilt from its fields, with the votes its encoding holds, encodes to the
// row's bytes; decoding them gives the fields back.
func TestCertWireFile(t *testing.T) {
	for _, r := range readRows(t, "core", "cert_wire.json") {
		t.Run(r["name"].(string), func(t *testing.T) {
			wire := hexOf(t, r, "wire")
			var decoded qor.QuorumCert
			if err := decoded.UnmarshalBinary(wire); err != nil {
				t.Fatal(err)
			}
			id := func(key string) (id qor.ID) { copy(id[:], hexOf(t, r, key)); return id }
			qc := qor.QuorumCert{
				Version:   uint16(uintOf(t, r, "version")),
				Type:      qor.QCType(uintOf(t, r, "qc_type")),
				Tier:      qor.Finality(uintOf(t, r, "tier")),
				Threshold: uint32(uintOf(t, r, "threshold")),
				Position: qor.VotePosition{
					ChainID:            id("chain_id"),
					Height:             uintOf(t, r, "height"),
					Round:              uint32(uintOf(t, r, "round")),
					BlockID:            id("block_id"),
					ParentID:           id("parent_id"),
					CanonicalID:        id("canonical_id"),
					ParentCanonicalID:  id("parent_canonical_id"),
					ExecutionStateRoot: id("execution_state_root"),
					PayloadRoot:        id("payload_root"),
					ValidatorSetRoot:   id("validator_set_root"),
				},
				Votes: decoded.Votes,
			}
			if !reflect.DeepEqual(decoded, qc) {
				t.Errorf("decoded %+v, want %+v", decoded, qc)
			}
			got, err := qc.MarshalBinary()
			if err != nil || !bytes.Equal(got, wire) {
				t.Errorf("encoded %x (%v), want %x", got, err, wire)
			}
			if uint64(len(wire)) != uintOf(t, r, "length") || uint64(len(qc.Votes)) != uintOf(t, r, "vote_count") {
				t.Errorf("%d bytes and %d votes, the row says %v and %v", len(wire), len(qc.Votes), r["length"], r["vote_count"])
			}
		})
	}
}

func TestCertVerifyFile(t *testing.T) {
	refusals := map[string]error{
		"ok":              nil,
		"version":         qor.ErrQCVersion,
		"role":            qor.ErrQCType,
		"tier":            qor.ErrQCUnknownTier,
		"threshold_zero":  qor.ErrQCThresholdZero,
		"no_votes":        qor.ErrQCNoVotes,
		"order":           qor.ErrQCNotStrictlyIncreasing,
		"not_accept":      qor.ErrQCVoteNotAccept,
		"signature":       qor.ErrQCSigInvalid,
		"below_threshold": qor.ErrQCBelowThreshold,
	}
	for _, r := range readRows(t, "core", "cert_verify.json") {
		t.Run(r["name"].(string), func(t *testing.T) {
			want, known := refusals[r["expect"].(string)]
			if !known {
				t.Fatalf("unknown verdict %v", r["expect"])
			}
			nodes, pks := hexOf(t, r, "nodes"), hexOf(t, r, "pubkeys")
			keys := make([]qor.NodeKey, uintOf(t, r, "set_size"))
			if len(nodes) != 20*len(keys) || len(pks) != 48*len(keys) {
				t.Fatalf("%d node bytes and %d key bytes for %d members", len(nodes), len(pks), len(keys))
			}
			for i := range keys {
				copy(keys[i].NodeID[:], nodes[20*i:])
				copy(keys[i].PublicKey[:], pks[48*i:])
			}
			table, err := qor.KeyTableFromCompressed(keys)
			if err != nil {
				t.Fatal(err)
			}
			defer table.Close()
			var qc qor.QuorumCert
			if err := qc.UnmarshalBinary(hexOf(t, r, "wire")); err != nil {
				t.Fatal(err)
			}
			if uint64(len(qc.Votes)) != uintOf(t, r, "vote_count") {
				t.Errorf("%d votes, the row says %v", len(qc.Votes), r["vote_count"])
			}
			err = qc.Verify(table, 0)
			if (want == nil) != (err == nil) || want != nil && !errors.Is(err, want) {
				t.Errorf("Verify: %v, want %v", err, want)
			}
		})
	}
}
