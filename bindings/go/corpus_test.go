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

// operation is one operation as the extended suite's operations.json describes it: its file,
// its input and output keys with their kinds ("KEY:KIND ..."), the sentinels its refusals name,
// and, for cert_verify, cert_verify.json's verdict words with their sentinels ("WORD:SENTINEL
// ...", "ok:" for acceptance).
type operation struct {
	Name      string `json:"name"`
	Family    string `json:"family"`
	File      string `json:"file"`
	Inputs    string `json:"inputs"`
	Outputs   string `json:"outputs"`
	Sentinels string `json:"sentinels"`
	Verdicts  string `json:"verdicts"`
}

// description reads operations.json: the operations in the registry's order.
func description(t *testing.T) []operation {
	t.Helper()
	if corpusErr != nil {
		t.Fatal(corpusErr)
	}
	data, err := os.ReadFile(filepath.Join(corpusDir, "extended", "operations.json"))
	if err != nil {
		t.Fatal(err)
	}
	dec := json.NewDecoder(bytes.NewReader(data))
	dec.DisallowUnknownFields()
	var described []operation
	if err := dec.Decode(&described); err != nil {
		t.Fatalf("operations.json: %v", err)
	}
	return described
}

// pairs splits "KEY:VALUE KEY:VALUE" into its keys and values, in order.
func pairs(t *testing.T, text string) (keys, values []string) {
	t.Helper()
	for _, pair := range strings.Fields(text) {
		key, value, ok := strings.Cut(pair, ":")
		if !ok {
			t.Fatalf("%q is not KEY:VALUE", pair)
		}
		keys, values = append(keys, key), append(values, value)
	}
	return keys, values
}

// keysOf is the keys of "KEY:KIND ..." in order.
func keysOf(t *testing.T, list string) []string {
	t.Helper()
	keys, _ := pairs(t, list)
	return keys
}

// sameSet reports what got lacks of want and what it has beyond it, or "" when they are equal.
func sameSet(got, want []string) string {
	in := func(list []string, s string) bool {
		for _, x := range list {
			if x == s {
				return true
			}
		}
		return false
	}
	var missing, extra []string
	for _, w := range want {
		if !in(got, w) {
			missing = append(missing, w)
		}
	}
	for _, g := range got {
		if !in(want, g) {
			extra = append(extra, g)
		}
	}
	if missing == nil && extra == nil {
		return ""
	}
	return fmt.Sprintf("missing %q, beyond the description %q", missing, extra)
}

// Every row of every file of the extended suite, as its manifest lists them: the operation's
// outputs, or its refusal with the exact text and sentinel. Each row is of an operation
// described with its file and holds the described keys; every input key must be read and the
// described output keys answered, every described operation exercised, and every handle freed.
func TestExtendedSuite(t *testing.T) {
	before := qor.LiveHandles()
	described := map[string]operation{}
	var files, names []string
	for _, op := range description(t) {
		described[op.Name] = op
		names = append(names, op.Name)
		files = append(files, op.File)
	}
	var listed, exercised []string
	for _, entry := range readRows(t, "extended", "manifest.json") {
		file := entry["file"].(string)
		if file == "operations.json" {
			continue
		}
		listed = append(listed, file)
		t.Run(file, func(t *testing.T) {
			rows := readRows(t, "extended", file)
			if n := uintOf(t, entry, "rows"); uint64(len(rows)) != n {
				t.Fatalf("%d rows, the manifest says %d", len(rows), n)
			}
			for _, r := range rows {
				op, ok := described[r["op"].(string)]
				if !ok || op.File != file {
					t.Errorf("%s: operation %v is not described with %s", r["name"], r["op"], file)
					continue
				}
				exercised = append(exercised, op.Name)
				t.Run(r["name"].(string), func(t *testing.T) { checkRow(t, op, r) })
			}
		})
	}
	if diff := sameSet(listed, files); diff != "" {
		t.Errorf("the manifest's files: %s", diff)
	}
	if diff := sameSet(exercised, names); diff != "" {
		t.Errorf("the operations the rows exercise: %s", diff)
	}
	if after := qor.LiveHandles(); after != before {
		t.Errorf("%d handles left unfreed", after-before)
	}
}

func checkRow(t *testing.T, op operation, r row) {
	inputs, outputs := keysOf(t, op.Inputs), keysOf(t, op.Outputs)
	answer := outputs
	if _, refused := r["error"]; refused {
		answer = []string{"error", "sentinel"}
	}
	var keys []string
	for key := range r {
		keys = append(keys, key)
	}
	if diff := sameSet(keys, append(append([]string{"name", "op"}, inputs...), answer...)); diff != "" {
		t.Fatalf("the row's keys: %s", diff)
	}
	in := map[string]any{}
	for _, key := range inputs {
		in[key] = r[key]
	}
	out, unread, err := ops.Run(op.Name, in)
	if len(unread) > 0 {
		t.Errorf("inputs %q not read", unread)
	}
	if text, refused := r["error"].(string); refused {
		checkRefusal(t, err, text, r["sentinel"].(string))
		return
	}
	if err != nil {
		t.Fatal(err)
	}
	var answered []string
	for key, got := range out {
		answered = append(answered, key)
		if !sameValue(got, r[key]) {
			if b, isBytes := got.([]byte); isBytes {
				got = hex.EncodeToString(b)
			}
			t.Errorf("%s: got %v, want %v", key, got, r[key])
		}
	}
	if diff := sameSet(answered, outputs); diff != "" {
		t.Errorf("the outputs: %s", diff)
	}
}

// The wrapper answers every described operation, and no other.
func TestWrapperImplementsTheDescribedOperations(t *testing.T) {
	var names []string
	for _, op := range description(t) {
		names = append(names, op.Name)
	}
	if diff := sameSet(ops.Names(), names); diff != "" {
		t.Errorf("the wrapper's operations: %s", diff)
	}
}

// Every sentinel the description names, as an operation's refusal or a verdict, is a Sentinel of
// the package.
func TestDescribedSentinelsExist(t *testing.T) {
	for _, op := range description(t) {
		_, verdicts := pairs(t, op.Verdicts)
		for _, name := range append(strings.Fields(op.Sentinels), verdicts...) {
			if name != "" && qor.SentinelNamed(name) == nil {
				t.Errorf("%s: no Sentinel named %s", op.Name, name)
			}
		}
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

// Each verdict word of cert_verify.json names the sentinel of its refusal in the extended
// suite's description ("" for acceptance).
func TestCertVerifyFile(t *testing.T) {
	refusals := map[string]error{}
	for _, op := range description(t) {
		words, sentinels := pairs(t, op.Verdicts)
		for i, word := range words {
			refusals[word] = nil
			if s := qor.SentinelNamed(sentinels[i]); s != nil {
				refusals[word] = s
			}
		}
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
