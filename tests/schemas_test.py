#!/usr/bin/env python3
"""Validates a written corpus against the JSON Schemas with python3-jsonschema (draft 2020-12),
then shows that each schema refuses a row with an unknown key, a hex text of the wrong length and
an integer out of its range, a row without one of its keys, and a file with a row too few.

With EXTENDED_DIR, the extended suite written there too: every file its manifest lists and the
manifest itself validate, and each schema refuses a row with an unknown key, without its "op",
with another operation's name, with half a byte more in a hex value, with both a result and an
error, and a file with a row too few. operations.json describes the operations: each file's schema
must hold exactly the operations operations.json places in that file, each with exactly its keys,
every key of the schema its kind says.

Always, too: the files tables of docs/corpus.md (beside SCHEMA_DIR's parent) give each file the
row count its schema pins, and name every schema's file.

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

    failures += guide_counts(schema_dir)
    for line in failures:
        print(line)
    return 1 if failures else 0


def guide_counts(schema_dir):
    """The row counts of docs/corpus.md's files tables ("| `FILE.json` | ROWS | ...") against the
    counts the schemas pin (minItems, equal to maxItems), so that the guide's one copy of the
    counts cannot drift from the files."""
    failures = []
    guide = os.path.join(os.path.dirname(os.path.abspath(schema_dir)), "docs", "corpus.md")
    listed = {}
    with open(guide, encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if (len(cells) >= 2 and cells[0].startswith("`") and cells[0].endswith(".json`")
                    and cells[1].isdigit()):
                listed[cells[0].strip("`")[: -len(".json")]] = int(cells[1])
    for entry in sorted(os.listdir(schema_dir)):
        name = entry[: -len(".schema.json")]
        with open(os.path.join(schema_dir, entry)) as f:
            schema = json.load(f)
        pinned = schema.get("minItems")
        if name not in listed:
            failures.append(f"docs/corpus.md: the files tables lack {name}.json")
        elif pinned != listed[name] or schema.get("maxItems") != pinned:
            failures.append(f"docs/corpus.md: {name}.json has {listed[name]} rows in the guide, "
                            f"{pinned} in its schema")
    return failures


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
        if entry["file"] == "operations.json":
            # The schemas are held to the operations even when the file has a row too many for
            # its own schema: that names the operation a schema lacks.
            failures += schemas_hold_operations(schema_dir, rows)
        if errors:
            failures.append(f"{name}: the file does not validate: {errors[0][:300]}")
            continue
        if entry["file"] == "operations.json":
            failures += operations(validator, rows)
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


def operations(validator, rows):
    """operations.schema.json refuses a row with an unknown key, without its inputs, with a kind it
    does not know, with a sentinel that is not one, and a file with a row too few."""
    failures = []
    row = next(r for r in rows if r["sentinels"])
    mutations = {
        "an unknown key": dict(row, unknown_key=""),
        "no inputs": {k: v for k, v in row.items() if k != "inputs"},
        "an unknown kind": dict(row, inputs=row["inputs"] + " extra:u128"),
        "a key without its kind": dict(row, outputs=row["outputs"] + " extra"),
        "a sentinel that is not one": dict(row, sentinels=row["sentinels"] + " Oops"),
        "another family": dict(row, family="misc"),
    }
    for what, bad_row in mutations.items():
        doc = copy.deepcopy(rows)
        doc[rows.index(row)] = bad_row
        if not refused(validator, doc):
            failures.append(f"operations: a row with {what} is accepted")
    if not refused(validator, rows[:-1]):
        failures.append("operations: a row too few is accepted")
    return failures


# The schema of a value of each kind of operations.json.
INTEGERS = {"u8": (0, 2**8 - 1), "u16": (0, 2**16 - 1), "u32": (0, 2**32 - 1),
            "u64": (0, 2**64 - 1), "i64": (-(2**63), 2**63 - 1)}


def kind_schema(kind):
    if kind in INTEGERS:
        low, high = INTEGERS[kind]
        return {"type": "integer", "minimum": low, "maximum": high}
    if kind == "bool":
        return {"type": "boolean"}
    if kind == "text":
        return {"type": "string"}
    if kind == "hex":
        return {"type": "string", "pattern": "^([0-9a-f]{2})*$"}
    if kind.startswith("hexlist"):
        return {"type": "string", "pattern": f"^([0-9a-f]{{{2 * int(kind[7:])}}})*$"}
    digits = 2 * int(kind[3:])
    return {"type": "string", "pattern": f"^[0-9a-f]{{{digits}}}$",
            "minLength": digits, "maxLength": digits}


def keys(text):
    return dict(word.split(":") for word in text.split())


def schemas_hold_operations(schema_dir, rows):
    """Each extended file's schema names exactly the operations operations.json places in the
    file, each with exactly its input and output keys, of their kinds."""
    failures = []
    for file in sorted({r["file"] for r in rows}):
        name = file[: -len(".json")]
        with open(os.path.join(schema_dir, name + ".schema.json")) as f:
            schema = json.load(f)
        named = {ref["$ref"].split("/")[-1] for ref in schema["items"]["oneOf"]}
        want = {r["name"] for r in rows if r["file"] == file}
        for op in sorted(named - want):
            failures.append(f"{name}: the schema names {op}, which operations.json does not "
                            f"place in {file}")
        for op in sorted(want - named):
            failures.append(f"{name}: the schema lacks {op}")
        for row in rows:
            if row["file"] != file or row["name"] not in named:
                continue
            op = row["name"]
            inputs, outputs = keys(row["inputs"]), keys(row["outputs"])
            d = schema["$defs"][op]
            got = d["properties"]
            want_props = {**inputs, **outputs, "name": None, "op": None, "error": None,
                          "sentinel": None}
            if set(got) != set(want_props):
                failures.append(f"{name}: {op} has keys {sorted(got)}, want {sorted(want_props)}")
                continue
            if got["op"] != {"const": op}:
                failures.append(f"{name}: {op}'s op is {got['op']}")
            if set(d["required"]) != set(inputs) | {"name", "op"}:
                failures.append(f"{name}: {op} requires {d['required']}")
            if set(d["oneOf"][0]["required"]) != set(outputs):
                failures.append(f"{name}: {op}'s result is {d['oneOf'][0]['required']}")
            for key, kind in {**inputs, **outputs}.items():
                if got[key] != kind_schema(kind):
                    failures.append(f"{name}: {op}'s {key} is {got[key]}, not of kind {kind}")
    return failures


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    status = main(sys.argv[1], sys.argv[2])
    if len(sys.argv) == 4:
        status |= extended(sys.argv[1], sys.argv[3])
    sys.exit(status)
