// Every operation of pellar-diff's protocol (docs/diff.md), answered through the package's public
// API. run() takes an operation's inputs as the protocol and the extended suite key them and
// gives its outputs, or its refusal as {error, sentinel}. wrapper.mjs speaks the protocol with
// it; the corpus tests read the extended suite through it. No Node API: browsers use it too.

import { QorError } from "./qor.js";

// The vector files' keys of a position's 32-byte IDs and the package's names for them.
export const POSITION_IDS = [
  ["chain_id", "chainId"],
  ["block_id", "blockId"],
  ["parent_id", "parentId"],
  ["canonical_id", "canonicalId"],
  ["parent_canonical_id", "parentCanonicalId"],
  ["execution_state_root", "executionStateRoot"],
  ["payload_root", "payloadRoot"],
  ["validator_set_root", "validatorSetRoot"],
];

/** Outputs of the 64-bit kinds, which the protocol writes as decimal strings. The wrapper runs
 * without the vectors; the corpus tests hold this set and OPERATIONS to the extended suite's
 * operations.json. */
export const WIDE_OUTPUTS = new Set([
  "two_thirds_floor",
  "half_floor",
  "equal_stake_supermajority",
  "vesk_quorum",
  "vesk_signer_floor",
  "alpha_for_k",
  "height",
]);

export function fromHex(text) {
  if (typeof text !== "string" || text.length % 2 !== 0 || /[^0-9a-fA-F]/.test(text)) {
    throw new TypeError(`not a hex string: ${JSON.stringify(text)}`);
  }
  const out = new Uint8Array(text.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(text.slice(2 * i, 2 * i + 2), 16);
  return out;
}

export function toHex(bytes) {
  let s = "";
  for (const b of bytes) s += b.toString(16).padStart(2, "0");
  return s;
}

/** A list of items `width` bytes wide, sent as one hex string. */
export function items(i, key, width) {
  const b = fromHex(i[key]);
  return Array.from({ length: Math.ceil(b.length / width) }, (_, k) =>
    b.subarray(k * width, (k + 1) * width),
  );
}

function position(i) {
  const p = { height: BigInt(i.height), round: i.round };
  for (const [wire, name] of POSITION_IDS) p[name] = fromHex(i[wire]);
  return p;
}

function positionOutputs(p) {
  const out = {};
  for (const [wire, name] of POSITION_IDS) out[wire] = toHex(p[name]);
  out.height = p.height;
  out.round = p.round;
  return out;
}

/** The votes as the encoding writes them: node ID, accept byte, 4-byte length, signature. */
function voteRecords(votes) {
  const parts = votes.map((v) => {
    const r = new Uint8Array(25 + v.signature.length);
    r.set(v.nodeId);
    r[20] = v.accept ? 1 : 0;
    new DataView(r.buffer).setUint32(21, v.signature.length);
    r.set(v.signature, 25);
    return toHex(r);
  });
  return parts.join("");
}

function votesOf(records) {
  const votes = [];
  const dv = new DataView(records.buffer, records.byteOffset, records.byteLength);
  for (let k = 0; k < records.length; ) {
    const length = k + 25 <= records.length ? dv.getUint32(k + 21) : Infinity;
    if (k + 25 + length > records.length || records[k + 20] > 1) {
      throw new TypeError("votes is not a sequence of whole vote records");
    }
    votes.push({
      nodeId: records.subarray(k, k + 20),
      accept: records[k + 20] === 1,
      signature: records.subarray(k + 25, k + 25 + length),
    });
    k += 25 + length;
  }
  return votes;
}

/** The certificate the inputs describe, built with QuorumCert and addVote; the caller frees it. */
function cert(qor, i) {
  const votes = votesOf(fromHex(i.votes));
  if (votes.length !== i.vote_count)
    throw new TypeError("vote_count is not the number of records in votes");
  const c = new qor.QuorumCert({
    version: i.version,
    qcType: i.qc_type,
    tier: i.tier,
    threshold: i.threshold,
    position: position(i),
  });
  try {
    for (const v of votes) c.addVote(v.nodeId, v.accept, v.signature);
    return c;
  } catch (e) {
    c.free();
    throw e;
  }
}

function certOutputs(c) {
  const h = c.header;
  const votes = c.votes;
  return {
    ...positionOutputs(h.position),
    version: h.version,
    qc_type: h.qcType,
    tier: h.tier,
    threshold: h.threshold,
    vote_count: votes.length,
    votes: voteRecords(votes),
  };
}

function committee(qor, i) {
  const nodes = items(i, "nodes", 20);
  const pks = items(i, "pubkeys", 48);
  if (nodes.length !== pks.length) throw new TypeError("nodes and pubkeys differ in count");
  return qor.KeyTable.fromCompressed(nodes.map((n, k) => [n, pks[k]]));
}

/** Decodes the certificate, builds the committee's key table, runs `check` on both. */
function judge(qor, i, check) {
  const c = qor.QuorumCert.unmarshalBinary(fromHex(i.wire));
  try {
    const table = committee(qor, i);
    try {
      check(c, table);
    } finally {
      table.free();
    }
  } finally {
    c.free();
  }
  return { ok: true };
}

/** A profile's fields from the protocol's keys (profile_id is profileId); lists from hex. */
function profile(i) {
  const p = {};
  for (const [key, v] of Object.entries(i)) {
    const name = key.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
    p[name] = key.startsWith("allowed_proof_") ? [...fromHex(v)] : v;
  }
  return p;
}

function free(x) {
  x.free();
  return { ok: true };
}

/** The operations by name; each takes the loaded package and the inputs. */
export const OPERATIONS = {
  two_thirds_stake_floor: (q, i) => ({ two_thirds_floor: q.twoThirdsStakeFloor(BigInt(i.total)) }),
  half_stake_floor: (q, i) => ({ half_floor: q.halfStakeFloor(BigInt(i.total)) }),
  equal_stake_supermajority_threshold: (q, i) => ({
    equal_stake_supermajority: q.equalStakeSupermajorityThreshold(BigInt(i.n)),
  }),
  vesk_quorum: (q, i) => ({ vesk_quorum: q.veskQuorum(BigInt(i.n)) }),
  vesk_signer_floor: (q, i) => ({ vesk_signer_floor: q.veskSignerFloor(BigInt(i.n)) }),
  alpha_for_k: (q, i) => ({ alpha_for_k: q.alphaForK(BigInt(i.n)) }),
  vote_message: (q, i) => ({ message: toHex(q.voteMessage(position(i), i.accept)) }),
  secret_key_from_seed: (q, i) => ({ sk: toHex(q.secretKeyFromSeed(fromHex(i.seed))) }),
  secret_key_from_bytes: (q, i) => ({ sk: toHex(q.secretKeyFromBytes(fromHex(i.bytes))) }),
  public_key: (q, i) => ({ pk: toHex(q.publicKeyFromSecretKey(fromHex(i.sk))) }),
  sign: (q, i) => ({ sig: toHex(q.sign(fromHex(i.sk), fromHex(i.message))) }),
  verify: (q, i) => ({ valid: q.verify(fromHex(i.pk), fromHex(i.sig), fromHex(i.message)) }),
  public_key_from_bytes: (q, i) => ({ pk: toHex(q.publicKeyFromBytes(fromHex(i.bytes))) }),
  signature_from_bytes: (q, i) => ({ sig: toHex(q.signatureFromBytes(fromHex(i.bytes))) }),
  batch_verify: (q, i) => ({
    first_invalid: q.batchVerify(fromHex(i.message), items(i, "pks", 48), items(i, "sigs", 96)),
  }),
  node_id_string: (q, i) => ({
    text: q.nodeIdString(fromHex(i.node_id)),
    json: q.nodeIdJson(fromHex(i.node_id)),
  }),
  node_id_from_string: (q, i) => ({ node_id: toHex(q.nodeIdFromString(i.text)) }),
  node_id_unmarshal_json: (q, i) => ({
    node_id: toHex(q.nodeIdUnmarshalJson(i.json, fromHex(i.target))),
  }),
  short_id_from_string: (q, i) => ({ short_id: toHex(q.shortIdFromString(i.text)) }),
  short_id_from_prefixed_string: (q, i) => ({
    short_id: toHex(q.shortIdFromPrefixedString(i.text, i.prefix)),
  }),
  to_short_id: (q, i) => ({ short_id: toHex(q.toShortId(fromHex(i.bytes))) }),
  cb58_encode: (q, i) => ({ text: q.cb58Encode(fromHex(i.bytes)) }),
  cb58_decode: (q, i) => ({ bytes: toHex(q.cb58Decode(i.text)) }),
  hex_decode: (q, i) => ({ bytes: toHex(q.hexDecode(i.text)) }),
  marshal_binary: (q, i) => {
    const c = cert(q, i);
    try {
      return { wire: toHex(c.marshalBinary()) };
    } finally {
      c.free();
    }
  },
  unmarshal_binary: (q, i) => {
    const c = q.QuorumCert.unmarshalBinary(fromHex(i.wire));
    try {
      return certOutputs(c);
    } finally {
      c.free();
    }
  },
  key_table: (q, i) => free(committee(q, i)),
  key_table_from_secret_keys: (q, i) => {
    const nodes = items(i, "nodes", 20);
    const sks = items(i, "sks", 32);
    if (nodes.length !== sks.length) throw new TypeError("nodes and sks differ in count");
    return free(q.KeyTable.fromSecretKeys(nodes.map((n, k) => [n, sks[k]])));
  },
  cert_verify: (q, i) => judge(q, i, (c, t) => c.verify(t, { epochHeight: 0n })),
  cert_verify_for_policy: (q, i) =>
    judge(q, i, (c, t) =>
      c.verifyForPolicy(t, {
        epochHeight: 0n,
        requiredThreshold: i.required_threshold,
        acceptedTier: i.accepted_tier,
      }),
    ),
  profile_validate: (q, i) => {
    q.profileValidate(profile(i));
    return { ok: true };
  },
  profile_hash: (q, i) => ({ digest: toHex(q.profileComputeHash(profile(i))) }),
  bridge_profile_validate: (q, i) => {
    q.bridgeProfileValidate(profile(i));
    return { ok: true };
  },
};

/** The operation's outputs, or its refusal as {error, sentinel}. */
export function run(qor, op, inputs) {
  try {
    return OPERATIONS[op](qor, inputs);
  } catch (e) {
    if (e instanceof QorError) return { error: e.text, sentinel: e.sentinel };
    throw e;
  }
}
