// Every row of the six core files and of the extended suite, answered through the package.
//
// checkCorpus(qor, files) takes the loaded package and the vector files as pellar writes them,
// parsed, keyed "core/NAME.json" and "extended/NAME.json", and returns the failures (empty when
// every row agrees). No Node API: the Node tests and the browser test share it. Extended rows are
// answered by the pellar-diff wrapper's operations, which use the public API only; a refusal must
// match in text and sentinel.

import * as Q from "../qor.js";
import { OPERATIONS, POSITION_IDS, fromHex, items, run, toHex } from "../operations.mjs";

export const CORE_FILES = [
  "vote_message.json",
  "vote_signature.json",
  "stake_floor.json",
  "committee.json",
  "cert_wire.json",
  "cert_verify.json",
];

const CERT = [
  "version",
  "qc_type",
  "tier",
  ...POSITION_IDS.map(([k]) => k),
  "height",
  "round",
  "threshold",
  "vote_count",
  "votes",
];

/** What each operation answers: the keys of its result. */
export const OUTPUTS = {
  two_thirds_stake_floor: ["two_thirds_floor"],
  half_stake_floor: ["half_floor"],
  equal_stake_supermajority_threshold: ["equal_stake_supermajority"],
  vesk_quorum: ["vesk_quorum"],
  vesk_signer_floor: ["vesk_signer_floor"],
  alpha_for_k: ["alpha_for_k"],
  vote_message: ["message"],
  secret_key_from_seed: ["sk"],
  secret_key_from_bytes: ["sk"],
  public_key: ["pk"],
  sign: ["sig"],
  verify: ["valid"],
  public_key_from_bytes: ["pk"],
  signature_from_bytes: ["sig"],
  batch_verify: ["first_invalid"],
  node_id_string: ["text", "json"],
  node_id_from_string: ["node_id"],
  node_id_unmarshal_json: ["node_id"],
  short_id_from_string: ["short_id"],
  short_id_from_prefixed_string: ["short_id"],
  to_short_id: ["short_id"],
  cb58_encode: ["text"],
  cb58_decode: ["bytes"],
  hex_decode: ["bytes"],
  marshal_binary: ["wire"],
  unmarshal_binary: CERT,
  key_table: ["ok"],
  key_table_from_secret_keys: ["ok"],
  cert_verify: ["ok"],
  cert_verify_for_policy: ["ok"],
  profile_validate: ["ok"],
  profile_hash: ["digest"],
  bridge_profile_validate: ["ok"],
};

/** cert_verify.json's verdict words and the refusals they name. */
export const VERDICTS = {
  ok: null,
  version: Q.ErrQCVersion,
  role: Q.ErrQCType,
  tier: Q.ErrQCUnknownTier,
  threshold_zero: Q.ErrQCThresholdZero,
  no_votes: Q.ErrQCNoVotes,
  order: Q.ErrQCNotStrictlyIncreasing,
  not_accept: Q.ErrQCVoteNotAccept,
  signature: Q.ErrQCSigInvalid,
  below_threshold: Q.ErrQCBelowThreshold,
};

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
  "cert_verify.json"(qor, row) {
    const nodes = items(row, "nodes", 20);
    if (nodes.length !== row.set_size) return `${nodes.length} nodes`;
    const want = VERDICTS[row.expect];
    if (want === undefined) return `unknown verdict ${row.expect}`;
    const pks = items(row, "pubkeys", 48);
    try {
      using(qor.QuorumCert.unmarshalBinary(fromHex(row.wire)), (c) => {
        if (c.voteCount !== row.vote_count) throw new Error(`${c.voteCount} votes`);
        using(qor.KeyTable.fromCompressed(nodes.map((n, k) => [n, pks[k]])), (t) =>
          c.verify(t, { epochHeight: 0n }),
        );
      });
    } catch (e) {
      if (want !== null && e instanceof want && e.sentinel === want.name) return undefined;
      throw e;
    }
    if (want !== null) return `verified; expected ${want.name}`;
  },
};

function checkExtendedRow(qor, row) {
  const outputs = OUTPUTS[row.op];
  if (outputs === undefined) return `unknown operation ${row.op}`;
  const refused = "error" in row;
  const inputs = {};
  for (const [k, v] of Object.entries(row)) {
    if (!["name", "op", "error", "sentinel"].includes(k) && !outputs.includes(k)) inputs[k] = v;
  }
  const expected = {};
  for (const k of refused ? ["error", "sentinel"] : outputs) expected[k] = row[k];
  const got = run(qor, row.op, inputs);
  // The wrapper's 64-bit outputs are bigints; the rows write them as numbers or decimal strings.
  const norm = (o) =>
    show(
      Object.fromEntries(
        Object.keys(o)
          .sort()
          .map((k) => [k, typeof o[k] === "bigint" || WIDE.has(k) ? String(o[k]) : o[k]]),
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

const WIDE = new Set([
  "two_thirds_floor",
  "half_floor",
  "equal_stake_supermajority",
  "vesk_quorum",
  "vesk_signer_floor",
  "alpha_for_k",
  "height",
]);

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
  for (const name of CORE_FILES) {
    guard(failures, `core/${name}`, () => {
      rows(`core/${name}`).forEach((row, i) =>
        guard(failures, `core/${name} row ${i} ${row.name ?? ""}`, () => CORE[name](qor, row)),
      );
    });
  }
  guard(failures, "extended/manifest.json", () => {
    const manifest = rows("extended/manifest.json");
    const seen = new Set();
    for (const entry of manifest) {
      const file = rows(`extended/${entry.file}`);
      if (file.length !== entry.rows)
        failures.push(`extended/${entry.file}: ${file.length} rows, not ${entry.rows}`);
      for (const row of file) {
        seen.add(row.op);
        guard(failures, `extended/${entry.file} ${row.name}`, () => checkExtendedRow(qor, row));
      }
    }
    const all = Object.keys(OUTPUTS).sort().join(",");
    if ([...seen].sort().join(",") !== all) return `the suite's operations are ${[...seen].sort()}`;
    if (Object.keys(OPERATIONS).sort().join(",") !== all) return "the wrapper's operations differ";
  });
  return failures;
}
