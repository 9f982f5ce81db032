// Every row of the six core files and of the extended suite, answered through the package.
//
// checkCorpus(qor, files) takes the loaded package and the vector files as pellar writes them,
// parsed, keyed "core/NAME.json" and "extended/NAME.json", and returns the failures (empty when
// every row agrees). No Node API: the Node tests and the browser test share it. Extended rows are
// answered by the pellar-diff wrapper's operations, which use the public API only; a refusal must
// match in text and sentinel.
//
// The extended suite's operations.json describes every operation: its file, its input and output
// keys with their kinds, the sentinels its refusals name, and cert_verify.json's verdicts. The
// wrapper's operations and 64-bit outputs, the rows' keys and the error classes are held to it.

import * as Q from "../qor.js";
import { OPERATIONS, POSITION_IDS, WIDE_OUTPUTS, fromHex, items, run, toHex } from "../operations.mjs";

export const CORE_FILES = [
  "vote_message.json",
  "vote_signature.json",
  "stake_floor.json",
  "committee.json",
  "cert_wire.json",
  "cert_verify.json",
];

const DESCRIPTION_KEYS = ["family", "file", "inputs", "name", "outputs", "sentinels", "verdicts"];

/** "KEY:VALUE KEY:VALUE" as [[KEY, VALUE], ...], in order. */
function pairs(text) {
  return text
    .split(" ")
    .filter((p) => p !== "")
    .map((p) => {
      const at = p.indexOf(":");
      if (at < 0) throw new Error(`operations.json: ${JSON.stringify(p)} is not KEY:VALUE`);
      return [p.slice(0, at), p.slice(at + 1)];
    });
}

/** operations.json's rows: each operation's file, its input and output keys with their kinds
 * (Maps, in order), the sentinels its refusals name, and its verdicts (word to sentinel, "" for
 * acceptance). */
export function describe(rows) {
  return rows.map((row) => {
    if (Object.keys(row).sort().join() !== DESCRIPTION_KEYS.join())
      throw new Error(`operations.json: a row with the keys ${Object.keys(row)}`);
    return {
      name: row.name,
      file: row.file,
      inputs: new Map(pairs(row.inputs)),
      outputs: new Map(pairs(row.outputs)),
      sentinels: row.sentinels.split(" ").filter((s) => s !== ""),
      verdicts: new Map(pairs(row.verdicts)),
    };
  });
}

/** The error class of the sentinel the engine names `name` (errShortNodeID is ErrShortNodeID). */
function sentinelClass(name) {
  const cls = Q[name[0].toUpperCase() + name.slice(1)];
  return typeof cls === "function" && cls.prototype instanceof Q.QorError ? cls : undefined;
}

/** What `got` lacks of `want` and has beyond it, or undefined when they are the same set. */
function difference(got, want) {
  const missing = [...want].filter((k) => !got.has(k));
  const extra = [...got].filter((k) => !want.has(k));
  if (missing.length || extra.length) return `missing ${missing}, beyond the description ${extra}`;
}

/** The vector files' JSON, parsed with every integer beyond 2**53 kept exact: as its decimal
 * text (JSON.parse would round it to a double). */
export function parseVectors(text) {
  return JSON.parse(
    text.replace(/"(?:[^"\\]|\\.)*"|-?\d{16,}/g, (t) => (t[0] === '"' ? t : `"${t}"`)),
  );
}

const show = (v) => JSON.stringify(v, (_, x) => (typeof x === "bigint" ? `${x}n` : x));

function position(row) {
  const p = { height: BigInt(row.height), round: row.round };
  for (const [k, name] of POSITION_IDS) p[name] = fromHex(row[k]);
  return p;
}

function using(handle, body) {
  try {
    return body(handle);
  } finally {
    handle.free();
  }
}

/** Each core file's check of one row: throws (or returns a text) on the first difference. */
const CORE = {
  "vote_message.json"(qor, row) {
    if (row.version !== Q.QUORUM_CERT_VERSION || row.qc_type !== Q.QC_FINALITY) {
      return `version ${row.version}, qc_type ${row.qc_type}`;
    }
    const got = toHex(qor.voteMessage(position(row), row.accept));
    if (got !== row.message) return `message ${got}`;
  },
  "vote_signature.json"(qor, row) {
    const sk = fromHex(row.sk);
    const message = fromHex(row.message);
    const pk = qor.publicKeyFromSecretKey(sk);
    const sig = qor.sign(sk, message);
    if (toHex(pk) !== row.pk || toHex(sig) !== row.sig) return `pk ${toHex(pk)}, sig ${toHex(sig)}`;
    if (!qor.verify(pk, sig, message)) return "its own signature does not verify";
    for (const bit of [0, 7, 8 * 113 + 3, 8 * message.length - 1]) {
      const flipped = message.slice();
      flipped[bit >> 3] ^= 0x80 >> (bit & 7);
      if (qor.verify(pk, sig, flipped)) return `verifies with bit ${bit} of the message flipped`;
    }
  },
  "stake_floor.json"(qor, row) {
    const got = [qor.twoThirdsStakeFloor(BigInt(row.total)), qor.halfStakeFloor(BigInt(row.total))];
    const want = [BigInt(row.two_thirds_floor), BigInt(row.half_floor)];
    if (got[0] !== want[0] || got[1] !== want[1]) return `floors ${got}`;
  },
  "committee.json"(qor, row) {
    const n = BigInt(row.n);
    const got = [
      qor.veskQuorum(n),
      qor.veskSignerFloor(n),
      qor.equalStakeSupermajorityThreshold(n),
      qor.alphaForK(n),
    ];
    const want = [
      row.vesk_quorum,
      row.vesk_signer_floor,
      row.equal_stake_supermajority,
      row.alpha_for_k,
    ];
    if (got.some((g, i) => g !== BigInt(want[i]))) return `thresholds ${got}`;
  },
  "cert_wire.json"(qor, row) {
    const wire = fromHex(row.wire);
    if (wire.length !== row.length) return `length ${wire.length}`;
    return using(qor.QuorumCert.unmarshalBinary(wire), (decoded) => {
      const votes = decoded.votes;
      if (votes.length !== row.vote_count) return `${votes.length} votes`;
      // The header from the row's keys and the votes from the encoding, built anew.
      const built = new qor.QuorumCert({
        version: row.version,
        qcType: row.qc_type,
        tier: row.tier,
        threshold: row.threshold,
        position: position(row),
      });
      return using(built, () => {
        for (const v of votes) built.addVote(v.nodeId, v.accept, v.signature);
        if (show(built.header) !== show(decoded.header)) return `header ${show(decoded.header)}`;
        const again = toHex(built.marshalBinary());
        if (again !== row.wire) return `encodes to ${again}`;
      });
    });
  },
  "cert_verify.json"(qor, row, verdicts) {
    const nodes = items(row, "nodes", 20);
    if (nodes.length !== row.set_size) return `${nodes.length} nodes`;
    const sentinel = verdicts.get(row.expect);
    if (sentinel === undefined) return `unknown verdict ${row.expect}`;
    const want = sentinel === "" ? null : sentinelClass(sentinel);
    if (want === undefined) return `no error class for ${sentinel}`;
    const pks = items(row, "pubkeys", 48);
    try {
      using(qor.QuorumCert.unmarshalBinary(fromHex(row.wire)), (c) => {
        if (c.voteCount !== row.vote_count) throw new Error(`${c.voteCount} votes`);
        using(qor.KeyTable.fromCompressed(nodes.map((n, k) => [n, pks[k]])), (t) =>
          c.verify(t, { epochHeight: 0n }),
        );
      });
    } catch (e) {
      if (want !== null && e instanceof want && e.sentinel === sentinel) return undefined;
      throw e;
    }
    if (want !== null) return `verified; expected ${sentinel}`;
  },
};

function checkExtendedRow(qor, op, row) {
  const refused = "error" in row;
  const answer = refused ? ["error", "sentinel"] : [...op.outputs.keys()];
  const keys = difference(
    new Set(Object.keys(row)),
    new Set(["name", "op", ...op.inputs.keys(), ...answer]),
  );
  if (keys !== undefined) return `the row's keys: ${keys}`;
  const inputs = {};
  for (const k of op.inputs.keys()) inputs[k] = row[k];
  const expected = {};
  for (const k of answer) expected[k] = row[k];
  const got = run(qor, row.op, inputs);
  // The wrapper's 64-bit outputs are bigints; the rows write them as numbers or decimal strings.
  const wide = (k) => ["u64", "i64"].includes(op.outputs.get(k));
  const norm = (o) =>
    show(
      Object.fromEntries(
        Object.keys(o)
          .sort()
          .map((k) => [k, typeof o[k] === "bigint" || wide(k) ? String(o[k]) : o[k]]),
      ),
    );
  if (norm(got) !== norm(expected)) return `answered ${show(got)}, expected ${show(expected)}`;
  if (row.op === "unmarshal_binary" && !refused) {
    // Whatever decodes encodes back to the same bytes.
    const again = using(qor.QuorumCert.unmarshalBinary(fromHex(row.wire)), (c) =>
      toHex(c.marshalBinary()),
    );
    if (again !== row.wire) return `encodes back to ${again}`;
  }
}

function guard(failures, where, check) {
  try {
    const problem = check();
    if (problem !== undefined) failures.push(`${where}: ${problem}`);
  } catch (e) {
    failures.push(`${where}: threw ${e?.stack ?? e}`);
  }
}

/** The failures of every core and extended row in `files`; a missing file is a failure too. */
export function checkCorpus(qor, files) {
  const failures = [];
  const rows = (key) => {
    if (!Array.isArray(files[key])) throw new Error(`${key} is missing`);
    return files[key];
  };
  let described = [];
  guard(failures, "extended/operations.json", () => {
    described = describe(rows("extended/operations.json"));
  });
  const verdicts = described.find((op) => op.name === "cert_verify")?.verdicts ?? new Map();
  for (const name of CORE_FILES) {
    guard(failures, `core/${name}`, () => {
      rows(`core/${name}`).forEach((row, i) =>
        guard(failures, `core/${name} row ${i} ${row.name ?? ""}`, () =>
          CORE[name](qor, row, verdicts),
        ),
      );
    });
  }
  const ops = new Map(described.map((op) => [op.name, op]));
  guard(failures, "extended/manifest.json", () => {
    const manifest = rows("extended/manifest.json").filter((e) => e.file !== "operations.json");
    const files = difference(
      new Set(manifest.map((e) => e.file)),
      new Set(described.map((op) => op.file)),
    );
    if (files !== undefined) failures.push(`extended/manifest.json: the files: ${files}`);
    const seen = new Set();
    for (const entry of manifest) {
      const file = rows(`extended/${entry.file}`);
      if (file.length !== entry.rows)
        failures.push(`extended/${entry.file}: ${file.length} rows, not ${entry.rows}`);
      for (const row of file) {
        seen.add(row.op);
        guard(failures, `extended/${entry.file} ${row.name}`, () => {
          const op = ops.get(row.op);
          if (op?.file !== entry.file) return `${row.op} is not described with ${entry.file}`;
          return checkExtendedRow(qor, op, row);
        });
      }
    }
    const exercised = difference(seen, new Set(ops.keys()));
    if (exercised !== undefined) return `the operations the rows exercise: ${exercised}`;
  });
  guard(failures, "the wrapper's operations", () =>
    difference(new Set(Object.keys(OPERATIONS)), new Set(ops.keys())),
  );
  guard(failures, "the wrapper's 64-bit outputs", () => {
    const wide = described.flatMap((op) =>
      [...op.outputs].filter(([, kind]) => kind === "u64" || kind === "i64").map(([k]) => k),
    );
    return difference(WIDE_OUTPUTS, new Set(wide));
  });
  for (const op of described) {
    for (const name of [...op.sentinels, ...op.verdicts.values()]) {
      if (name !== "" && sentinelClass(name) === undefined)
        failures.push(`operations.json: ${op.name}: no error class for ${name}`);
    }
  }
  return failures;
}
