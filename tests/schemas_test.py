#!/usr/bin/env python3
"""Validates a written corpus against the JSON Schemas with python3-jsonschema (draft 2020-12),
then shows that each schema refuses a row with an unknown key, a hex text of the wrong length and
an integer out of its range, a row without one of its keys, and a file with a row too few.

With EXTENDED_DIR, the extended suite written there too: every file its manifest lists and the
manifest itself validate, and each schema refuses a row with an unknown key, without its "op",
with another operation's name, with half a byte more in a hex value, with both a result and an
error, and a file with a row too few.

usage: schemas_test.py SCHEMA_DIR CORPUS_DIR [EXTENDED_DIR]
Exit status 0 when all holds, 1 otherwise, 77 when jsonschema is not installed.
"""
import copy
import json
import os
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is not installed", file=sys.stderr)
    sys.exit(77)

FILES = ["vote_message", "vote_signature", "stake_floor", "committee", "cert_wire", "cert_verify"]


def refused(validator, doc):
    return not validator.is_valid(doc)


def main(schema_dir, corpus_dir):
    failures = []
    for name in FILES:
        with open(os.path.join(schema_dir, name + ".schema.json")) as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        validator = jsonschema.Draft202012Validator(schema)
        with open(os.path.join(corpus_dir, name + ".json")) as f:
            corpus = json.load(f)  # integers stay exact in Python
        errors = [e.message for e in validator.iter_errors(corpus)]
        if errors:
            failures.append(f"{name}: the corpus does not validate: {errors[0]}")
            continue

        props = schema["$defs"]["row"]["properties"]
        row = corpus[0]
        mutations = {"an unknown key": dict(row, unknown_key=1)}
        hex_keys = [k for k, p in props.items() if "0-9a-f" in p.get("pattern", "")]
        for key in hex_keys:
            mutations[f"{key} half a byte too long"] = dict(row, **{key: row[key] + "0"})
            if "{2})" not in props[key]["pattern"]:  # not an encoding of any length
                mutations[f"{key} one byte too long"] = dict(row, **{key: row[key] + "00"})
        ranged = [k for k, p in props.items() if "maximum" in p]
        for key in ranged:
            mutations[f"{key} above its range"] = dict(row, **{key: props[key]["maximum"] + 1})
            mutations[f"{key} below its range"] = dict(row, **{key: props[key]["minimum"] - 1})
        missing = dict(row)
        missing.pop(sorted(row)[0])
        mutations["a missing key"] = missing
        for what, bad_row in mutations.items():
            doc = copy.deepcopy(corpus)
            doc[0] = bad_row
            if not refused(validator, doc):
                failures.append(f"{name}: a row with {what} is accepted")
        if not refused(validator, corpus[:-1]):
            failures.append(f"{name}: a row too few is accepted")

    for line in failures:
        print(line)
    return 1 if failures else 0


def load(schema_dir, name):
    with open(os.path.join(schema_dir, name + ".schema.json")) as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def extended(schema_dir, ext_dir):
    failures = []
    with open(os.path.join(ext_dir, "manifest.json")) as f:
        manifest = json.load(f)
    if refused(load(schema_dir, "manifest"), manifest):
        failures.append("manifest: does not validate")
    for entry in manifest:
        name = entry["file"][: -len(".json")]
        validator = load(schema_dir, name)
        with open(os.path.join(ext_dir, entry["file"])) as f:
            rows = json.load(f)
        errors = [e.message for e in validator.iter_errors(rows)]
        if errors:
            failures.append(f"{name}: the file does not validate: {errors[0][:300]}")
            continue
        success = next((r for r in rows if "error" not in r), None)
        refusal = next((r for r in rows if "error" in r), None)
        row = success or refusal
        mutations = {"an unknown key": dict(row, unknown_key=1)}
        missing = dict(row)
        missing.pop("op")
        mutations["no op"] = missing
        mutations["another operation's name"] = dict(row, op="no_such_op")
        hex_key = next((k for k, v in row.items() if k not in ("name", "op") and isinstance(v, str)
                        and v and all(c in "0123456789abcdef" for c in v)), None)
        if hex_key:
            mutations[f"{hex_key} half a byte too long"] = dict(row, **{hex_key: row[hex_key] + "0"})
        if success:
            mutations["a result and an error"] = dict(success, error="x", sentinel="ErrX")
        if refusal:
            mutations["an error without its sentinel"] = {
                k: v for k, v in refusal.items() if k != "sentinel"}
        for what, bad_row in mutations.items():
            doc = copy.deepcopy(rows)
            doc[rows.index(row) if what != "an error without its sentinel"
                else rows.index(refusal)] = bad_row
            if not refused(validator, doc):
                failures.append(f"{name}: a row with {what} is accepted")
        if not refused(validator, rows[:-1]):
            failures.append(f"{name}: a row too few is accepted")
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    status = main(sys.argv[1], sys.argv[2])
    if len(sys.argv) == 4:
        status |= extended(sys.argv[1], sys.argv[3])
    sys.exit(status)
