package main

import (
	"bytes"
	"strings"
	"testing"
)

func run(input string) (code int, stdout, stderr string) {
	var out, errOut bytes.Buffer
	code = serve(strings.NewReader(input), &out, &errOut)
	return code, out.String(), errOut.String()
}

// Replies come in order, with their request's id: outputs with 64-bit integers as strings, and
// refusals with the exact text and the sentinel's name.
func TestServeAnswersInOrder(t *testing.T) {
	code, stdout, stderr := run(strings.Join([]string{
		`{"id":0,"op":"operations"}`,
		`{"id":1,"op":"two_thirds_stake_floor","in":{"total":"18446744073709551615"}}`,
		`{"id":2,"op":"vesk_quorum","in":{"n":"-9223372036854775808"}}`,
		`{"id":3,"op":"to_short_id","in":{"bytes":"00"}}`,
		`{"id":4,"op":"secret_key_from_seed","in":{"seed":""}}`,
		`{"id":5,"op":"node_id_string","in":{"node_id":"0000000000000000000000000000000000000000"}}`,
	}, "\n") + "\n")
	if code != 0 || stderr != "" {
		t.Fatalf("status %d: %s", code, stderr)
	}
	lines := strings.Split(strings.TrimSuffix(stdout, "\n"), "\n")
	want := []string{
		`"ops":["alpha_for_k","batch_verify",`,
		`{"id":1,"out":{"two_thirds_floor":"12297829382473034410"}}`,
		`{"id":2,"out":{"vesk_quorum":"1"}}`,
		`{"error":"invalid hash length: expected 20 bytes but got 1","id":3,"sentinel":"ErrInvalidHashLen"}`,
		`{"error":"seed must be at least 32 bytes","id":4,"sentinel":""}`,
		`{"id":5,"out":{"json":"\"NodeID-111111111111111111116DBWJs\"","text":"NodeID-111111111111111111116DBWJs"}}`,
	}
	if len(lines) != len(want) {
		t.Fatalf("%d replies, want %d:\n%s", len(lines), len(want), stdout)
	}
	for i, w := range want {
		if !strings.Contains(lines[i], w) {
			t.Errorf("reply %d: %s\nwant %s", i, lines[i], w)
		}
	}
}

// A request the wrapper cannot read stops it with status 2 and the reason, after the replies
// already made; nothing is guessed and nothing crashes.
func TestServeStopsOnMalformedRequests(t *testing.T) {
	const good = `{"id":1,"op":"half_stake_floor","in":{"total":"7"}}` + "\n"
	for _, c := range []struct{ request, reason string }{
		{`{"id":2,`, "not a request"},
		{`{"id":"x","op":"half_stake_floor","in":{"total":"7"}}`, "not a request"},
		{`{"id":2,"op":"no_such_op","in":{}}`, `unknown operation "no_such_op"`},
		{`{"id":2,"op":"half_stake_floor","in":{}}`, "total: missing"},
		{`{"id":2,"op":"half_stake_floor","in":{"total":"18446744073709551616"}}`, "total: not an unsigned 64-bit integer"},
		{`{"id":2,"op":"half_stake_floor","in":{"total":"-1"}}`, "total: not an unsigned 64-bit integer"},
		{`{"id":2,"op":"vesk_quorum","in":{"n":"9223372036854775808"}}`, "n: not a signed 64-bit integer"},
		{`{"id":2,"op":"half_stake_floor","in":{"total":"7","extra":1}}`, `does not read ["extra"]`},
		{`{"id":2,"op":"cb58_encode","in":{"bytes":"zz"}}`, "bytes: not lower-case hex"},
		{`{"id":2,"op":"cb58_encode","in":{"bytes":"ABCD"}}`, "bytes: not lower-case hex"},
		{`{"id":2,"op":"node_id_string","in":{"node_id":"00"}}`, "node_id: 1 bytes, not 20"},
		{`{"id":2,"op":"batch_verify","in":{"message":"","pks":"00","sigs":""}}`, "pks: 1 bytes is not a whole number of 48-byte items"},
		{`{"id":2,"op":"key_table_from_secret_keys","in":{"nodes":"` + strings.Repeat("00", 20) + `","sks":""}}`, "sks: 0 secret keys for 1 nodes"},
		{`{"id":2,"op":"alpha_for_k","in":{"n":1.5}}`, "n: not a signed 64-bit integer"},
		{`{"id":2,"op":"marshal_binary","in":{"version":65536}}`, "version: not an unsigned 16-bit integer"},
		{`{"id":2,"op":"bridge_profile_validate","in":{"profile_id":4294967296}}`, "profile_id: not an unsigned 32-bit integer"},
		{`{"id":2,"op":"vote_message","in":{"accept":"yes"}}`, "missing"},
		{`{"id":2,"op":"half_stake_floor","in":{"total":"7"}}`, "the last request has no line feed"},
	} {
		input := good + c.request
		if !strings.Contains(c.reason, "no line feed") {
			input += "\n"
		}
		code, stdout, stderr := run(input)
		if code != 2 || !strings.Contains(stderr, c.reason) || !strings.HasPrefix(stderr, "qor-wrapper: ") {
			t.Errorf("%s: status %d, standard error %q, want 2 and %q", c.request, code, stderr, c.reason)
		}
		if stdout != `{"id":1,"out":{"half_floor":"3"}}`+"\n" {
			t.Errorf("%s: standard output %q, want the first reply alone", c.request, stdout)
		}
	}
}
