// The byte layouts the page draws: the 226-byte canonical vote message, and a quorum
// certificate's encoding (a 280-byte header, then one record per vote: a 20-byte node ID, an
// accept byte, a 4-byte signature length L and L signature bytes). All integers are big-endian.
// Field names are those pellar-check reports differences with.
//
// This module only labels bytes: whether an encoding is acceptable is the decoder's answer, which
// the page takes from the qor package.

export const VOTE_MESSAGE = [
  ["domain tag", 18, "text"],
  ["version", 2, "uint"],
  ["type", 1, "uint"],
  ["ChainID", 32, "id"],
  ["Height", 8, "uint"],
  ["Round", 4, "uint"],
  ["canonical block ID", 32, "id"],
  ["canonical parent ID", 32, "id"],
  ["ExecutionStateRoot", 32, "id"],
  ["PayloadRoot", 32, "id"],
  ["ValidatorSetRoot", 32, "id"],
  ["accept", 1, "accept"],
];

export const CERT_HEADER = [
  ["Version", 2, "uint"],
  ["Type", 1, "uint"],
  ["Tier", 1, "tier"],
  ["Position.ChainID", 32, "id"],
  ["Position.Height", 8, "uint"],
  ["Position.Round", 4, "uint"],
  ["Position.BlockID", 32, "id"],
  ["Position.ParentID", 32, "id"],
  ["Position.CanonicalID", 32, "id"],
  ["Position.ParentCanonicalID", 32, "id"],
  ["Position.ExecutionStateRoot", 32, "id"],
  ["Position.PayloadRoot", 32, "id"],
  ["Position.ValidatorSetRoot", 32, "id"],
  ["Threshold", 4, "uint"],
  ["vote count", 4, "uint"],
];

const VOTE_RECORD = [
  ["NodeID", 20, "node"],
  ["accept", 1, "accept"],
  ["signature length", 4, "uint"],
];

export const HEADER_SIZE = 280;
export const VOTE_FIXED = 25;
export const MESSAGE_SIZE = 226;

// A field: { name, kind, offset, length, vote (index, or -1 in the header), cut (true when the
// bytes end inside it) }.
function field(name, kind, offset, length, vote, size) {
  const cut = offset + length > size;
  return { name, kind, offset, length: cut ? size - offset : length, vote, cut };
}

// Lays `table` out from `offset` over bytes of total size `size`; stops at the first field the
// bytes end in. Returns the end offset of the last whole field, or -1 when a field was cut.
function lay(fields, table, offset, size, prefix, vote) {
  for (const [name, length, kind] of table) {
    if (offset >= size) return -1;
    const f = field(prefix + name, kind, offset, length, vote, size);
    fields.push(f);
    if (f.cut) return -1;
    offset += length;
  }
  return offset;
}

export function uint(bytes, offset, length) {
  let v = 0n;
  for (let i = 0; i < length; i++) v = (v << 8n) | BigInt(bytes[offset + i]);
  return v;
}

// The fields of the canonical vote message `bytes` (226 bytes; fewer are laid out as far as
// they go).
export function messageFields(bytes) {
  const fields = [];
  const end = lay(fields, VOTE_MESSAGE, 0, bytes.length, "", -1);
  if (end >= 0 && end < bytes.length) {
    fields.push(field("bytes after the message", "extra", end, bytes.length - end, -1, bytes.length));
  }
  return fields;
}

// The fields of the certificate encoding `bytes`, walked as the decoder reads it: the header,
// then as many vote records as the vote count says and the bytes hold, then any bytes after the
// last record. A field the bytes end in is marked cut; an accept byte above 1 is laid out like
// any other (the decoder's refusal says it is wrong).
export function certificateFields(bytes) {
  const size = bytes.length;
  const fields = [];
  let at = lay(fields, CERT_HEADER, 0, size, "", -1);
  if (at < 0) return fields;
  const count = Number(uint(bytes, HEADER_SIZE - 4, 4));
  for (let i = 0; i < count && at < size; i++) {
    const prefix = `vote ${i} `;
    const fixed = lay(fields, VOTE_RECORD, at, size, prefix, i);
    if (fixed < 0) return fields;
    const length = Number(uint(bytes, at + 21, 4));
    if (length > 0) {
      const sig = field(prefix + "signature", "signature", fixed, length, i, size);
      fields.push(sig);
      if (sig.cut) return fields;
    }
    at = fixed + length;
  }
  if (at < size) fields.push(field("bytes after the last vote", "extra", at, size - at, -1, size));
  return fields;
}

// The field holding byte `offset`, or undefined.
export function fieldAt(fields, offset) {
  return fields.find((f) => offset >= f.offset && offset < f.offset + f.length);
}

// The first offset at which `a` and `b` differ, or -1 when they are equal; when one is a prefix
// of the other, the length of the shorter.
export function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

const TIERS = ["ambrel", "rusk", "vesk", "orrin", "dalm"];

// The text form of a finality tier, as the engine prints it.
export function tierName(tier) {
  return TIERS[tier] ?? "unknown";
}

export function hex(bytes) {
  let s = "";
  for (const b of bytes) s += b.toString(16).padStart(2, "0");
  return s;
}

// The value of field `f` of `bytes` as text; `nodeText` gives a node ID's text form.
export function valueOf(f, bytes, nodeText) {
  const b = bytes.subarray(f.offset, f.offset + f.length);
  if (f.cut) return `${hex(b)} (cut short: ${f.length} bytes)`;
  switch (f.kind) {
    case "uint":
      return uint(b, 0, b.length).toString();
    case "tier":
      return `${b[0]} (${tierName(b[0])})`;
    case "accept":
      return b[0] === 1 ? "0x01 (accept)" : b[0] === 0 ? "0x00 (reject)" : `0x${hex(b)} (neither 0 nor 1)`;
    case "text":
      return JSON.stringify(String.fromCharCode(...b));
    case "node":
      return `${nodeText(b)} (${hex(b)})`;
    default:
      return hex(b);
  }
}
