// Command qor-wrapper answers pellar-diff's requests with the qor Go binding: one JSON request a
// line on standard input, one reply a line on standard output, in order (docs/diff.md). It
// answers every operation of the catalogue. A request it cannot read stops it with status 2 and
// the reason on standard error, after the replies already made.
//
//	pellar-diff -wrapper 'go run ./cmd/qor-wrapper'
package main

import (
	"bufio"
	"bytes"
	"encoding/hex"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"os"
	"strconv"

	"qor"
	"qor/internal/ops"
)

func main() { os.Exit(serve(os.Stdin, os.Stdout, os.Stderr)) }

type request struct {
	ID json.Number    `json:"id"`
	Op string         `json:"op"`
	In map[string]any `json:"in"`
}

// serve answers the requests of in on out until in ends: 0 then, 2 for a request it cannot read
// or a reply it cannot write, with the reason on errOut.
func serve(in io.Reader, out io.Writer, errOut io.Writer) int {
	fail := func(format string, args ...any) int {
		fmt.Fprintf(errOut, "qor-wrapper: "+format+"\n", args...)
		return 2
	}
	r := bufio.NewReaderSize(in, 1<<16)
	w := bufio.NewWriterSize(out, 1<<16)
	enc := json.NewEncoder(w)
	enc.SetEscapeHTML(false)
	for {
		line, err := r.ReadBytes('\n')
		if err == io.EOF && len(line) == 0 {
			return 0
		}
		if err == io.EOF {
			w.Flush()
			return fail("the last request has no line feed: %s", line)
		}
		if err != nil {
			w.Flush()
			return fail("read standard input: %v", err)
		}
		reply, err := answer(line)
		if err != nil {
			w.Flush()
			return fail("%v: %s", err, bytes.TrimSuffix(line, []byte("\n")))
		}
		if err := enc.Encode(reply); err != nil { // Encode ends the line
			return fail("write standard output: %v", err)
		}
		// Replies go out when no more requests are waiting, so many in flight cost few writes.
		if r.Buffered() == 0 {
			if err := w.Flush(); err != nil {
				return fail("write standard output: %v", err)
			}
		}
	}
}

func answer(line []byte) (any, error) {
	var req request
	dec := json.NewDecoder(bytes.NewReader(line))
	dec.UseNumber()
	if err := dec.Decode(&req); err != nil {
		return nil, fmt.Errorf("not a request: %v", err)
	}
	if _, err := strconv.ParseInt(req.ID.String(), 10, 64); err != nil {
		return nil, fmt.Errorf("the id %q is not an integer", req.ID)
	}
	if req.Op == "operations" {
		return map[string]any{"id": req.ID, "ops": ops.Names()}, nil
	}
	outputs, unread, err := ops.Run(req.Op, req.In)
	var refusal *qor.Error
	switch {
	case errors.As(err, &refusal):
		name := ""
		if refusal.Sentinel != nil {
			name = refusal.Sentinel.Name()
		}
		return map[string]any{"id": req.ID, "error": refusal.Text, "sentinel": name}, nil
	case err != nil:
		return nil, err
	case len(unread) > 0:
		return nil, fmt.Errorf("%s does not read %q", req.Op, unread)
	}
	values := make(map[string]any, len(outputs))
	for key, v := range outputs {
		values[key] = wireValue(v)
	}
	return map[string]any{"id": req.ID, "out": values}, nil
}

// wireValue is an output as the protocol sends it: bytes in lower-case hex, 64-bit integers as
// decimal strings, the others as they are.
func wireValue(v any) any {
	switch v := v.(type) {
	case []byte:
		return hex.EncodeToString(v)
	case uint64:
		return strconv.FormatUint(v, 10)
	case int64:
		return strconv.FormatInt(v, 10)
	}
	return v
}
