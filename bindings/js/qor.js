// qor: the certificate core of the consensus engine, in JavaScript, over its WebAssembly build.
//
//   const qor = await load();                        // once; then every call is synchronous
//   using cert = qor.QuorumCert.unmarshalBinary(wire);
//   using table = qor.KeyTable.fromCompressed(committee);
//   cert.verifyForPolicy(table, { epochHeight: h, requiredThreshold: 67, acceptedTier: Finality.VESK });
//
// Bytes are Uint8Array, 64-bit integers bigint (a safe-integer number is taken too). Every refusal
// of the library is a QorError subclass named after its sentinel, carrying the exact text. A wrong
// type is a TypeError, a wrong length or an integer out of its field's range a RangeError, thrown
// before the library is called.

import errorOf from "./errors.js";
import { wasi } from "./wasi.js";

export * from "./errors.js";

export const Finality = Object.freeze({ AMBREL: 0, RUSK: 1, VESK: 2, ORRIN: 3, DALM: 4 });
/** The certificate type of a finality certificate. */
export const QC_FINALITY = 1;
/** The certificate version this engine writes and verifies. */
export const QUORUM_CERT_VERSION = 3;
export const BuiltinProfile = Object.freeze({
  STRICT_PQ: 0,
  PERMISSIVE: 1,
  FIPS: 2,
  FORK_CLASSICAL_COMPAT_UNSAFE: 3,
});
export const BuiltinBridgeProfile = Object.freeze({ STRICT_PQ: 0, CLASSICAL_COMPAT: 1 });
export const NODE_ID_PREFIX = "NodeID-";

const ABI_VERSION = 1;
const ID_SIZE = 32;
const NODE_ID_SIZE = 20;
const SECRET_KEY_SIZE = 32;
const PUBLIC_KEY_SIZE = 48;
const SIGNATURE_SIZE = 96;
const VOTE_MESSAGE_SIZE = 226;
const PROFILE_DIGEST_SIZE = 48;
const NODE_ID_STRING_SIZE = 41;
const NODE_ID_JSON_SIZE = 43;
const STATUS_OUT_OF_MEMORY = 3;
const STATUS_INTERNAL = 4;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// ---- Arguments, checked before they reach the library ------------------------------------------

function typeName(v) {
  if (v === null) return "null";
  if (typeof v === "object") return v.constructor?.name ?? "object";
  return typeof v;
}

function bytesArg(v, name) {
  if (v instanceof Uint8Array) return v;
  throw new TypeError(`${name} must be a Uint8Array, not ${typeName(v)}`);
}

function fixedArg(v, name, size) {
  const b = bytesArg(v, name);
  if (b.length !== size) throw new RangeError(`${name} must be ${size} bytes, not ${b.length}`);
  return b;
}

/** A text as the library takes it: a string as UTF-8, or the bytes themselves. */
function textArg(v, name) {
  if (typeof v === "string") return encoder.encode(v);
  if (v instanceof Uint8Array) return v;
  throw new TypeError(`${name} must be a string or a Uint8Array, not ${typeName(v)}`);
}

function boolArg(v, name) {
  if (typeof v !== "boolean") throw new TypeError(`${name} must be a boolean, not ${typeName(v)}`);
  return v;
}

/** An unsigned integer of `bits` (at most 32) bits, as a number. */
function uintArg(v, name, bits) {
  if (typeof v !== "number" || !Number.isInteger(v)) {
    throw new TypeError(`${name} must be an integer, not ${typeName(v)} ${String(v)}`);
  }
  if (v < 0 || v >= 2 ** bits) {
    throw new RangeError(`${name} must be in 0 .. 2**${bits} - 1, not ${v}`);
  }
  return v;
}

/** A 64-bit integer as a bigint: a bigint, or a number that is a safe integer. */
function int64Arg(v, name, signed) {
  let b;
  if (typeof v === "bigint") b = v;
  else if (typeof v === "number" && Number.isSafeInteger(v)) b = BigInt(v);
  else
    throw new TypeError(
      `${name} must be a bigint or a safe integer, not ${typeName(v)} ${String(v)}`,
    );
  const [lo, hi] = signed ? [-(1n << 63n), (1n << 63n) - 1n] : [0n, (1n << 64n) - 1n];
  if (b < lo || b > hi) {
    throw new RangeError(
      `${name} must be in ${signed ? "-2**63 .. 2**63 - 1" : "0 .. 2**64 - 1"}, not ${b}`,
    );
  }
  return b;
}

/** The fields of a record given as an object: unknown keys are refused, missing ones default. */
function recordArg(v, name, defaults) {
  if (v === null || typeof v !== "object") {
    throw new TypeError(`${name} must be an object, not ${typeName(v)}`);
  }
  for (const key of Object.keys(v)) {
    if (!(key in defaults)) throw new TypeError(`${name} has no field ${key}`);
  }
  const out = {};
  for (const [key, d] of Object.entries(defaults)) {
    const value = v[key] === undefined ? d : v[key];
    if (value === undefined) throw new TypeError(`${name}.${key} is required`);
    out[key] = value;
  }
  return out;
}

// ---- Struct layouts --------------------------------------------------------------------------------

// Fields as qor.h declares them. "word" is a pointer or a size_t: 4 bytes on wasm32 as the
// compiler lays them out, or an 8-byte slot where the header pins them to 64-bit offsets; load()
// finds which.
const ID = ["bytes", ID_SIZE];
const POSITION_FIELDS = [
  ["chainId", ID],
  ["height", "u64"],
  ["round", "u32"],
  ["blockId", ID],
  ["parentId", ID],
  ["canonicalId", ID],
  ["parentCanonicalId", ID],
  ["executionStateRoot", ID],
  ["payloadRoot", ID],
  ["validatorSetRoot", ID],
];
const HEADER_FIELDS = [
  ["version", "u16"],
  ["qcType", "u8"],
  ["tier", "u8"],
  ["threshold", "u32"],
  ["position", ["struct", POSITION_FIELDS]],
];
const VOTE_FIELDS = [
  ["nodeId", ["bytes", NODE_ID_SIZE]],
  ["accept", "bool"],
  ["signature", "word"],
  ["signatureLen", "word"],
];
const PROFILE_FIELDS = [
  ["profileId", "u32"],
  ["profileName", "word"],
  ["profileNameLen", "word"],
  ["profileHash", ["bytes", PROFILE_DIGEST_SIZE]],
  ...[
    "hashSuiteId",
    "identitySchemeId",
    "finalitySchemeId",
    "highValueSchemeId",
    "proofPolicyId",
  ].map((n) => [n, "u8"]),
  ["allowedProofBackends", "word"],
  ["allowedProofBackendsLen", "word"],
  ["allowedProofFormats", "word"],
  ["allowedProofFormatsLen", "word"],
  ["minSoundnessBits", "u16"],
  ["minHashOutputBits", "u16"],
  ...[
    "requireTransparent",
    "forbidPairings",
    "forbidKzg",
    "forbidTrustedSetup",
    "forbidClassicalSnarks",
    "forbidDevProofs",
    "forbidFallbacks",
  ].map((n) => [n, "bool"]),
  ...[
    "walletSchemeId",
    "txSchemeId",
    "contractAuthId",
    "keyExchangeId",
    "highValueKem",
    "recoverySchemeId",
  ].map((n) => [n, "u8"]),
  ...[
    "forbidEcdsaWallets",
    "forbidEcdsaContractAuth",
    "forbidBlsContractAuth",
    "forbidClassicalKem",
    "requireTypedTxAuth",
  ].map((n) => [n, "bool"]),
];
const BRIDGE_FIELDS = [
  ["profileId", "u32"],
  ["name", "word"],
  ["nameLen", "word"],
  ...[
    "sourceFinalityScheme",
    "destFinalityScheme",
    "proofPolicyId",
    "bridgeAdminScheme",
    "bridgePauseScheme",
    "hashSuiteId",
  ].map((n) => [n, "u8"]),
  ...[
    "allowsClassicalAdmin",
    "allowsBlsAggregate",
    "allowsKzgCommitment",
    "allowsGroth16Wrap",
    "allowsPairingPrecompile",
    "postQuantumEndToEnd",
  ].map((n) => [n, "bool"]),
];

/** Offsets by C's rules: each field at the next multiple of its alignment. */
function layout(fields, word) {
  const sizes = { u8: 1, bool: 1, u16: 2, u32: 4, u64: 8, word };
  const out = { fields: {}, size: 0, align: 1 };
  let at = 0;
  for (const [name, type] of fields) {
    let size;
    let align;
    let sub;
    if (typeof type === "string") {
      size = align = sizes[type];
    } else if (type[0] === "bytes") {
      size = type[1];
      align = 1;
    } else {
      sub = layout(type[1], word);
      size = sub.size;
      align = sub.align;
    }
    at = Math.ceil(at / align) * align;
    out.fields[name] = { offset: at, type: typeof type === "string" ? type : type[0], size, sub };
    out.align = Math.max(out.align, align);
    at += size;
  }
  out.size = Math.ceil(at / out.align) * out.align;
  return out;
}

// ---- The instance ------------------------------------------------------------------------------

let defaultInstance;

/**
 * Loads the WebAssembly module and returns the API over it. `options.wasm` is the module: its
 * bytes (Uint8Array or ArrayBuffer), a URL (or its text), a Response (or a promise of one) or a
 * compiled WebAssembly.Module; by default qor.wasm beside this file, read from disk in Node and
 * fetched in browsers. Without options, every call returns the same instance.
 */
export function load(options = {}) {
  if (options === null || typeof options !== "object") {
    throw new TypeError(`options must be an object, not ${typeName(options)}`);
  }
  if (options.wasm === undefined) {
    defaultInstance ??= instantiate(new URL("./qor.wasm", import.meta.url)).catch((e) => {
      defaultInstance = undefined;
      throw e;
    });
    return defaultInstance;
  }
  return instantiate(options.wasm);
}

async function webCrypto() {
  if (globalThis.crypto?.getRandomValues) return globalThis.crypto;
  // Node 18 keeps Web Crypto in node:crypto.
  return (await import("node:crypto")).webcrypto;
}

async function compile(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (source instanceof Uint8Array || source instanceof ArrayBuffer) {
    return WebAssembly.compile(source);
  }
  if (typeof source === "string") source = new URL(source, globalThis.location?.href);
  if (source instanceof URL) {
    if (source.protocol === "file:" && globalThis.process?.versions?.node) {
      const { readFile } = await import("node:fs/promises");
      return WebAssembly.compile(await readFile(source));
    }
    source = fetch(source);
  }
  const response = await source;
  if (typeof Response === "undefined" || !(response instanceof Response)) {
    throw new TypeError(
      `wasm must be bytes, a URL, a Response or a WebAssembly.Module, not ${typeName(response)}`,
    );
  }
  if (!response.ok)
    throw new Error(`qor: fetching ${response.url}: ${response.status} ${response.statusText}`);
  if (WebAssembly.compileStreaming && response.headers.get("Content-Type") === "application/wasm") {
    return WebAssembly.compileStreaming(response);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

async function instantiate(source) {
  const [module, crypto] = await Promise.all([compile(source), webCrypto()]);
  let memory;
  const system = wasi(() => memory, crypto);
  const instance = await WebAssembly.instantiate(module, {
    wasi_snapshot_preview1: system.imports,
  });
  memory = instance.exports.memory;
  instance.exports._initialize();
  return new Qor(instance.exports, system.stderr);
}

/** The API over one instance of the module: every operation of the C interface. */
class Qor {
  #x;
  #err;
  #out;
  #word;
  #layouts;
  #registry;
  #ptr;
  #stderr;

  constructor(exports, stderr) {
    this.#x = exports;
    this.#stderr = stderr;
    const abi = exports.qor_abi_version();
    if (abi !== ABI_VERSION) {
      throw new Error(
        `qor: the module speaks ABI version ${abi}; this package speaks ${ABI_VERSION}`,
      );
    }
    this.#err = exports.qor_error_new();
    this.#out = exports.malloc(64);
    if (this.#err === 0 || this.#out === 0)
      throw errorOf(STATUS_OUT_OF_MEMORY, "out of memory", "");
    this.#registry = new FinalizationRegistry(({ free, ptr }) => free(ptr));
    this.#word = this.#probeWord();
    const l = (f) => layout(f, this.#word);
    this.#layouts = {
      position: l(POSITION_FIELDS),
      header: l(HEADER_FIELDS),
      vote: l(VOTE_FIELDS),
      profile: l(PROFILE_FIELDS),
      bridge: l(BRIDGE_FIELDS),
    };
    const core = this.#internals();
    const context = contextClass(core);
    const table = keyTableClass(core);
    const cert = quorumCertClass(core, table.pointer, context.pointer);
    this.#ptr = { cert: cert.pointer, table: table.pointer, context: context.pointer };
    /** Threads for verification work. */
    this.Context = context.cls;
    /** A committee's key table. */
    this.KeyTable = table.cls;
    /** A quorum certificate held in the module. */
    this.QuorumCert = cert.cls;
    Object.freeze(this);
  }

  // ---- Memory and calls ----

  #u8() {
    return new Uint8Array(this.#x.memory.buffer);
  }

  #dv() {
    return new DataView(this.#x.memory.buffer);
  }

  #malloc(n) {
    const ptr = this.#x.malloc(Math.max(n, 1));
    if (ptr === 0) throw errorOf(STATUS_OUT_OF_MEMORY, "out of memory", "");
    return ptr >>> 0;
  }

  /** Runs `body(frame)`, freeing what the frame allocated afterwards, whatever happens. */
  #frame(body) {
    const ptrs = [];
    const frame = {
      alloc: (n) => {
        const p = this.#malloc(n);
        ptrs.push(p);
        this.#u8().fill(0, p, p + n);
        return p;
      },
      bytes: (b) => {
        const p = frame.alloc(b.length);
        this.#u8().set(b, p);
        return p;
      },
    };
    try {
      return body(frame);
    } finally {
      for (const p of ptrs) this.#x.free(p);
    }
  }

  /** Calls `fn` with `args` and the error holder; throws the refusal unless it returns OK. */
  #call(fn, ...args) {
    let status;
    try {
      status = this.#x[fn](...args, this.#err);
    } catch (e) {
      throw this.#trapped(e);
    }
    if (status !== 0) throw this.#error(this.#err);
    return status;
  }

  /** What a trap of the module becomes. Without C++ exceptions in this build, a failed
   * allocation inside the library writes its reason to standard error and traps: that is the C
   * interface's out-of-memory status. Any other trap is an internal failure, with its text. */
  #trapped(e) {
    if (!(e instanceof WebAssembly.RuntimeError)) return e;
    const text = this.#stderr();
    if (text.includes("bad_alloc"))
      return errorOf(STATUS_OUT_OF_MEMORY, `out of memory (${text})`, "");
    return errorOf(STATUS_INTERNAL, `the WebAssembly module trapped: ${text || e.message}`, "");
  }

  #error(holder) {
    const status = this.#x.qor_error_status(holder);
    const ptr = this.#x.qor_error_text(holder, this.#out) >>> 0;
    const len = this.#dv().getUint32(this.#out, true);
    const text = decoder.decode(this.#u8().subarray(ptr, ptr + len));
    return errorOf(status, text, this.#cString(this.#x.qor_status_name(status)));
  }

  #cString(ptr) {
    if (ptr === 0) return "";
    const u8 = this.#u8();
    const end = u8.indexOf(0, ptr >>> 0);
    return decoder.decode(u8.subarray(ptr >>> 0, end));
  }

  #read(ptr, len) {
    return this.#u8().slice(ptr, ptr + len);
  }

  /** A function writing a result of variable length: asks for the length, then writes it. */
  #callSized(fn, frame, capacity, ...args) {
    const out = frame.alloc(capacity);
    this.#call(fn, ...args, out, capacity, this.#out);
    return this.#read(out, this.#dv().getUint32(this.#out, true));
  }

  /** The size of pointers and lengths in the module's structs: 4, or 8 where qor.h pins them. */
  #probeWord() {
    // A certificate of one vote with a 7-byte signature: the length lands at 28 or at 32.
    const wire = new Uint8Array(280 + 25 + 7);
    wire[279] = 1;
    wire[280 + 24] = 7;
    return this.#frame((f) => {
      const w = f.bytes(wire);
      this.#call("qor_cert_unmarshal", w, wire.length, this.#out);
      const cert = this.#dv().getUint32(this.#out, true);
      try {
        const vote = f.alloc(40);
        this.#call("qor_cert_get_vote", cert, 0, vote);
        const dv = this.#dv();
        if (dv.getUint32(vote + 28, true) === 7) return 4;
        if (dv.getUint32(vote + 32, true) === 7) return 8;
        throw new Error("qor: the module's qor_vote has a layout this package does not read");
      } finally {
        this.#x.qor_cert_free(cert);
      }
    });
  }

  // ---- Structs ----

  #write(l, ptr, values) {
    const dv = this.#dv();
    const u8 = this.#u8();
    for (const [name, f] of Object.entries(l.fields)) {
      const v = values[name];
      const at = ptr + f.offset;
      switch (f.type) {
        case "u8":
          dv.setUint8(at, v);
          break;
        case "bool":
          dv.setUint8(at, v ? 1 : 0);
          break;
        case "u16":
          dv.setUint16(at, v, true);
          break;
        case "u32":
          dv.setUint32(at, v, true);
          break;
        case "u64":
          dv.setBigUint64(at, v, true);
          break;
        case "word":
          dv.setUint32(at, v, true); // an 8-byte slot's high half stays 0
          break;
        case "bytes":
          u8.set(v, at);
          break;
        case "struct":
          this.#write(f.sub, at, v);
          break;
      }
    }
  }

  #readStruct(l, ptr) {
    const dv = this.#dv();
    const out = {};
    for (const [name, f] of Object.entries(l.fields)) {
      const at = ptr + f.offset;
      switch (f.type) {
        case "u8":
          out[name] = dv.getUint8(at);
          break;
        case "bool":
          out[name] = dv.getUint8(at) !== 0;
          break;
        case "u16":
          out[name] = dv.getUint16(at, true);
          break;
        case "u32":
        case "word":
          out[name] = dv.getUint32(at, true);
          break;
        case "u64":
          out[name] = dv.getBigUint64(at, true);
          break;
        case "bytes":
          out[name] = this.#read(at, f.size);
          break;
        case "struct":
          out[name] = this.#readStruct(f.sub, at);
          break;
      }
    }
    return out;
  }

  #struct(frame, l, values) {
    const p = frame.alloc(l.size);
    this.#write(l, p, values);
    return p;
  }

  /** What the handle classes need of the instance, kept off its public face. */
  #internals() {
    return {
      x: this.#x,
      registry: this.#registry,
      layouts: this.#layouts,
      frame: (body) => this.#frame(body),
      call: (fn, ...args) => this.#call(fn, ...args),
      callSized: (fn, frame, capacity, ...args) => this.#callSized(fn, frame, capacity, ...args),
      out: () => this.#out,
      read: (ptr, len) => this.#read(ptr, len),
      struct: (frame, l, values) => this.#struct(frame, l, values),
      readStruct: (l, ptr) => this.#readStruct(l, ptr),
      handleOut: () => this.#dv().getUint32(this.#out, true),
    };
  }

  // ---- Version ----

  /** The library's version ("0.1.0"). */
  get version() {
    return this.#cString(this.#x.qor_version());
  }

  /** The ABI version of the module: that of the qor.h it was built from. */
  get abiVersion() {
    return this.#x.qor_abi_version();
  }

  /** The engine's name of the sentinel `status` stands for; "" for none, null for no status. */
  statusName(status) {
    uintArg(status, "status", 31);
    const ptr = this.#x.qor_status_name(status);
    return ptr === 0 ? null : this.#cString(ptr);
  }

  // ---- Threshold arithmetic ----

  /** floor(2 * total / 3), exact for every unsigned 64-bit total. */
  twoThirdsStakeFloor(total) {
    return BigInt.asUintN(64, this.#x.qor_two_thirds_stake_floor(int64Arg(total, "total", false)));
  }

  /** floor(total / 2). */
  halfStakeFloor(total) {
    return BigInt.asUintN(64, this.#x.qor_half_stake_floor(int64Arg(total, "total", false)));
  }

  /** The smallest count strictly above two thirds of n equal-stake members; 1 when n <= 0. */
  equalStakeSupermajorityThreshold(n) {
    return this.#x.qor_equal_stake_supermajority_threshold(int64Arg(n, "n", true));
  }

  /** The smallest strict majority of n members: 1 when n <= 0, else n / 2 + 1. */
  veskQuorum(n) {
    return this.#x.qor_vesk_quorum(int64Arg(n, "n", true));
  }

  /** veskQuorum(n) capped at three signers. */
  veskSignerFloor(n) {
    return this.#x.qor_vesk_signer_floor(int64Arg(n, "n", true));
  }

  /** ceil(k * 0.69) in IEEE-754 double precision; exact for |k| <= 2**53. */
  alphaForK(k) {
    return this.#x.qor_alpha_for_k(int64Arg(k, "k", true));
  }

  // ---- Vote positions ----

  /** The 226-byte canonical vote message of `position`: the accept form unless accept is false. */
  voteMessage(position, accept = true) {
    const p = positionArg(position);
    boolArg(accept, "accept");
    return this.#frame((f) => {
      const out = f.alloc(VOTE_MESSAGE_SIZE);
      this.#call("qor_vote_message", this.#struct(f, this.#layouts.position, p), accept, out);
      return this.#read(out, VOTE_MESSAGE_SIZE);
    });
  }

  // ---- BLS keys and signatures ----

  #fixedOut(fn, size, ...inputs) {
    return this.#frame((f) => {
      const args = [];
      for (const input of inputs) {
        if (input instanceof Uint8Array) args.push(f.bytes(input), input.length);
        else args.push(input);
      }
      const out = f.alloc(size);
      this.#call(fn, ...args, out);
      return this.#read(out, size);
    });
  }

  /** The secret key KeyGen derives from `seed` (at least 32 bytes; PlainError otherwise). */
  secretKeyFromSeed(seed) {
    return this.#fixedOut("qor_secret_key_from_seed", SECRET_KEY_SIZE, bytesArg(seed, "seed"));
  }

  /** `bytes` checked as a secret key: 32 bytes holding a value in 1 .. r-1, else
   * ErrFailedSecretKeyDeserialize. */
  secretKeyFromBytes(bytes) {
    return this.#fixedOut("qor_secret_key_from_bytes", SECRET_KEY_SIZE, bytesArg(bytes, "bytes"));
  }

  /** `sk` when it has a secret key's length; otherwise the refusal of secretKeyFromBytes. */
  #secretKey(sk) {
    bytesArg(sk, "sk");
    if (sk.length !== SECRET_KEY_SIZE) this.secretKeyFromBytes(sk);
    return sk;
  }

  /** The public key of the secret key `sk`, refused as by secretKeyFromBytes. */
  publicKeyFromSecretKey(sk) {
    sk = this.#secretKey(sk);
    return this.#frame((f) => {
      const out = f.alloc(PUBLIC_KEY_SIZE);
      this.#call("qor_public_key_from_secret_key", f.bytes(sk), out);
      return this.#read(out, PUBLIC_KEY_SIZE);
    });
  }

  /** The signature of `message` under `sk`, refused as by secretKeyFromBytes. */
  sign(sk, message) {
    sk = this.#secretKey(sk);
    bytesArg(message, "message");
    return this.#frame((f) => {
      const out = f.alloc(SIGNATURE_SIZE);
      this.#call("qor_sign", f.bytes(sk), f.bytes(message), message.length, out);
      return this.#read(out, SIGNATURE_SIZE);
    });
  }

  /** True exactly when `sig` is a signature of `message` under `pk`; false too when either does
   * not decode (a wrong length included), for an infinity key and the infinity signature. */
  verify(pk, sig, message) {
    bytesArg(pk, "pk");
    bytesArg(sig, "sig");
    bytesArg(message, "message");
    if (pk.length !== PUBLIC_KEY_SIZE || sig.length !== SIGNATURE_SIZE) return false;
    return this.#frame((f) => {
      this.#call(
        "qor_verify",
        f.bytes(pk),
        f.bytes(sig),
        f.bytes(message),
        message.length,
        this.#out,
      );
      return this.#dv().getUint8(this.#out) !== 0;
    });
  }

  /** `bytes` checked as a public key usable for verification; refusals in the order checked:
   * ErrPublicKeyLength, ErrPublicKeyEncoding, ErrPublicKeyNotOnCurve, ErrPublicKeyInfinity,
   * ErrPublicKeyNotInGroup. */
  publicKeyFromBytes(bytes) {
    return this.#fixedOut("qor_public_key_from_bytes", PUBLIC_KEY_SIZE, bytesArg(bytes, "bytes"));
  }

  /** `bytes` checked as a signature: 96 bytes that decompress (else ErrFailedSignatureDecompress)
   * to a point of the order-r subgroup (else ErrInvalidSignature). Infinity decodes. */
  signatureFromBytes(bytes) {
    return this.#fixedOut("qor_signature_from_bytes", SIGNATURE_SIZE, bytesArg(bytes, "bytes"));
  }

  /** The index of the first entry (publicKeys[i], signatures[i]) over `message` for which verify
   * would answer false, or the number of entries when all verify: one batch check with fresh
   * random scalars, on the threads of `context` (none: the calling thread). */
  batchVerify(message, publicKeys, signatures, context = null) {
    bytesArg(message, "message");
    const pks = [...iterableArg(publicKeys, "publicKeys")].map((pk) =>
      bytesArg(pk, "a public key"),
    );
    const sigs = [...iterableArg(signatures, "signatures")].map((s) => bytesArg(s, "a signature"));
    if (pks.length !== sigs.length) {
      throw new RangeError(
        `${pks.length} public keys and ${sigs.length} signatures: a batch pairs them one to one`,
      );
    }
    const ctx = this.#ptr.context(context);
    // An entry of the wrong length does not decode, so it is invalid where it stands: the batch
    // before it decides whether an earlier one is.
    let count = pks.findIndex(
      (pk, i) => pk.length !== PUBLIC_KEY_SIZE || sigs[i].length !== SIGNATURE_SIZE,
    );
    if (count < 0) count = pks.length;
    return this.#frame((f) => {
      const pkp = f.alloc(count * PUBLIC_KEY_SIZE);
      const sigp = f.alloc(count * SIGNATURE_SIZE);
      const u8 = this.#u8();
      for (let i = 0; i < count; i++) {
        u8.set(pks[i], pkp + i * PUBLIC_KEY_SIZE);
        u8.set(sigs[i], sigp + i * SIGNATURE_SIZE);
      }
      this.#call(
        "qor_batch_verify",
        f.bytes(message),
        message.length,
        pkp,
        sigp,
        count,
        ctx,
        this.#out,
      );
      return this.#dv().getUint32(this.#out, true);
    });
  }

  // ---- Node IDs, ShortIDs, cb58, hex ----

  #nodeIdText(fn, nodeId, size) {
    fixedArg(nodeId, "nodeId", NODE_ID_SIZE);
    return this.#frame((f) => {
      const out = f.alloc(size);
      this.#call(fn, f.bytes(nodeId), out, this.#out);
      return decoder.decode(this.#read(out, this.#dv().getUint32(this.#out, true)));
    });
  }

  /** "NodeID-" and the cb58 text of the node ID. */
  nodeIdString(nodeId) {
    return this.#nodeIdText("qor_node_id_string", nodeId, NODE_ID_STRING_SIZE);
  }

  /** The node ID's JSON form: its text form in double quotes. */
  nodeIdJson(nodeId) {
    return this.#nodeIdText("qor_node_id_json", nodeId, NODE_ID_JSON_SIZE);
  }

  /** The node ID whose text form is `text`. */
  nodeIdFromString(text) {
    return this.#fixedOut("qor_node_id_from_string", NODE_ID_SIZE, textArg(text, "text"));
  }

  /** The node ID that UnmarshalJSON of `json` leaves in a node ID holding `target` (20 zero
   * bytes by default): `target` itself for "null". Refusals: errShortNodeID (9 bytes or fewer),
   * errMissingQuotes (not in double quotes) and those of nodeIdFromString. */
  nodeIdUnmarshalJson(json, target = new Uint8Array(NODE_ID_SIZE)) {
    const raw = textArg(json, "json");
    fixedArg(target, "target", NODE_ID_SIZE);
    return this.#frame((f) => {
      const node = f.bytes(target);
      this.#call("qor_node_id_unmarshal_json", f.bytes(raw), raw.length, node);
      return this.#read(node, NODE_ID_SIZE);
    });
  }

  /** The ShortID whose cb58 text is `text`. */
  shortIdFromString(text) {
    return this.#fixedOut("qor_short_id_from_string", NODE_ID_SIZE, textArg(text, "text"));
  }

  /** The ShortID of what follows `prefix` in `text` (ErrMissingPrefix without it). */
  shortIdFromPrefixedString(text, prefix) {
    return this.#fixedOut(
      "qor_short_id_from_prefixed_string",
      NODE_ID_SIZE,
      textArg(text, "text"),
      textArg(prefix, "prefix"),
    );
  }

  /** `bytes` as a ShortID; a length other than 20 is ErrInvalidHashLen. */
  toShortId(bytes) {
    return this.#fixedOut("qor_to_short_id", NODE_ID_SIZE, bytesArg(bytes, "bytes"));
  }

  /** The cb58 text of `bytes`: Base58 of the bytes and the last 4 bytes of their SHA-256. */
  cb58Encode(bytes) {
    bytesArg(bytes, "bytes");
    return this.#frame((f) =>
      decoder.decode(
        this.#callSized("qor_cb58_encode", f, 2 * bytes.length + 9, f.bytes(bytes), bytes.length),
      ),
    );
  }

  /** The payload of the cb58 text `text`. */
  cb58Decode(text) {
    const raw = textArg(text, "text");
    return this.#frame((f) =>
      this.#callSized("qor_cb58_decode", f, raw.length, f.bytes(raw), raw.length),
    );
  }

  /** The bytes of the hex text `text` (upper- or lower-case digits); ErrInvalidHex for an odd
   * length or another character. */
  hexDecode(text) {
    const raw = textArg(text, "text");
    return this.#frame((f) =>
      this.#callSized("qor_hex_decode", f, raw.length >>> 1, f.bytes(raw), raw.length),
    );
  }

  // ---- Many certificates ----

  /** Many certificates against one table and one policy, their work shared out over the threads
   * of `context`: for each, null when verifyForPolicy would return, else the refusal it would
   * throw. */
  verifyMany(certs, table, options) {
    const list = [...iterableArg(certs, "certs")];
    const o = policyArg(options);
    const certPtrs = list.map((c, i) => this.#ptr.cert(c, `certs[${i}]`));
    const tablePtr = this.#ptr.table(table);
    const ctx = this.#ptr.context(o.context);
    return this.#frame((f) => {
      const n = list.length;
      const holders = [];
      try {
        for (let i = 0; i < n; i++) {
          const h = this.#x.qor_error_new();
          if (h === 0) throw errorOf(STATUS_OUT_OF_MEMORY, "out of memory", "");
          holders.push(h);
        }
        const certs = f.alloc(4 * n);
        const errs = f.alloc(4 * n);
        const statuses = f.alloc(4 * n);
        let dv = this.#dv();
        for (let i = 0; i < n; i++) {
          dv.setUint32(certs + 4 * i, certPtrs[i], true);
          dv.setUint32(errs + 4 * i, holders[i], true);
        }
        this.#call(
          "qor_cert_verify_many",
          certs,
          n,
          tablePtr,
          o.epochHeight,
          o.requiredThreshold,
          o.acceptedTier,
          ctx,
          statuses,
          errs,
        );
        dv = this.#dv();
        return holders.map((h, i) =>
          dv.getInt32(statuses + 4 * i, true) === 0 ? null : this.#error(h),
        );
      } finally {
        for (const h of holders) this.#x.qor_error_free(h);
      }
    });
  }

  // ---- Chain security and bridge profiles ----

  #profile(p, f) {
    const v = recordArg(p, "profile", PROFILE_DEFAULTS);
    const values = { ...v };
    for (const [key, value] of Object.entries(v)) {
      const d = PROFILE_DEFAULTS[key];
      if (key === "profileName") {
        const raw = textArg(value, "profile.profileName");
        values.profileName = f.bytes(raw);
        values.profileNameLen = raw.length;
      } else if (key === "profileHash") {
        fixedArg(value, "profile.profileHash", PROFILE_DIGEST_SIZE);
      } else if (Array.isArray(d)) {
        const items = [...iterableArg(value, `profile.${key}`)].map((x) =>
          uintArg(x, `profile.${key}[]`, 8),
        );
        values[key] = f.bytes(Uint8Array.from(items));
        values[`${key}Len`] = items.length;
      } else if (typeof d === "boolean") {
        boolArg(value, `profile.${key}`);
      } else {
        uintArg(value, `profile.${key}`, PROFILE_WIDTHS[key] ?? 8);
      }
    }
    return this.#struct(f, this.#layouts.profile, values);
  }

  #bridge(p, f) {
    const v = recordArg(p, "profile", BRIDGE_DEFAULTS);
    const values = { ...v };
    for (const [key, value] of Object.entries(v)) {
      if (key === "profileName") {
        const raw = textArg(value, "profile.profileName");
        values.name = f.bytes(raw);
        values.nameLen = raw.length;
      } else if (typeof BRIDGE_DEFAULTS[key] === "boolean") {
        boolArg(value, `profile.${key}`);
      } else {
        uintArg(value, `profile.${key}`, key === "profileId" ? 32 : 8);
      }
    }
    return this.#struct(f, this.#layouts.bridge, values);
  }

  /** The structural validation of a chain security profile: returns, or throws the first check
   * it fails (ErrProfileFieldUnset, ErrProfileFieldInvalid, ErrProfileFieldUnknown). */
  profileValidate(profile) {
    this.#frame((f) => this.#call("qor_profile_validate", this.#profile(profile, f)));
  }

  /** The 48-byte canonical digest of a profile that validates; otherwise its validation
   * failure, as "ChainSecurityProfile.ComputeHash: " and the failure's text. */
  profileComputeHash(profile) {
    return this.#frame((f) => {
      const p = this.#profile(profile, f);
      const out = f.alloc(PROFILE_DIGEST_SIZE);
      this.#call("qor_profile_compute_hash", p, out);
      return this.#read(out, PROFILE_DIGEST_SIZE);
    });
  }

  /** The validation of a bridge profile: returns, or throws the first check it fails. */
  bridgeProfileValidate(profile) {
    this.#frame((f) => this.#call("qor_bridge_profile_validate", this.#bridge(profile, f)));
  }

  /** A built-in chain security profile (BuiltinProfile), its profileHash holding its digest. */
  builtinProfile(which) {
    uintArg(which, "which", 31);
    return this.#frame((f) => {
      const p = f.alloc(this.#layouts.profile.size);
      this.#call("qor_builtin_profile", which, p);
      const s = this.#readStruct(this.#layouts.profile, p);
      const out = {};
      for (const key of Object.keys(PROFILE_DEFAULTS)) {
        if (key === "profileName")
          out[key] = decoder.decode(this.#read(s.profileName, s.profileNameLen));
        else if (Array.isArray(PROFILE_DEFAULTS[key]))
          out[key] = [...this.#read(s[key], s[`${key}Len`])];
        else out[key] = s[key];
      }
      return out;
    });
  }

  /** A built-in bridge profile (BuiltinBridgeProfile). */
  builtinBridgeProfile(which) {
    uintArg(which, "which", 31);
    return this.#frame((f) => {
      const p = f.alloc(this.#layouts.bridge.size);
      this.#call("qor_builtin_bridge_profile", which, p);
      const s = this.#readStruct(this.#layouts.bridge, p);
      const out = {};
      for (const key of Object.keys(BRIDGE_DEFAULTS)) {
        out[key] = key === "profileName" ? decoder.decode(this.#read(s.name, s.nameLen)) : s[key];
      }
      return out;
    });
  }
}

// A profile's fields in declared order with their defaults: a number is an 8-bit identifier
// unless PROFILE_WIDTHS says otherwise, an array a list of 8-bit identifiers.
const PROFILE_DEFAULTS = {
  profileId: 0,
  profileName: "",
  profileHash: new Uint8Array(PROFILE_DIGEST_SIZE),
  hashSuiteId: 0,
  identitySchemeId: 0,
  finalitySchemeId: 0,
  highValueSchemeId: 0,
  proofPolicyId: 0,
  allowedProofBackends: [],
  allowedProofFormats: [],
  minSoundnessBits: 0,
  minHashOutputBits: 0,
  requireTransparent: false,
  forbidPairings: false,
  forbidKzg: false,
  forbidTrustedSetup: false,
  forbidClassicalSnarks: false,
  forbidDevProofs: false,
  forbidFallbacks: false,
  walletSchemeId: 0,
  txSchemeId: 0,
  contractAuthId: 0,
  keyExchangeId: 0,
  highValueKem: 0,
  recoverySchemeId: 0,
  forbidEcdsaWallets: false,
  forbidEcdsaContractAuth: false,
  forbidBlsContractAuth: false,
  forbidClassicalKem: false,
  requireTypedTxAuth: false,
};
const PROFILE_WIDTHS = { profileId: 32, minSoundnessBits: 16, minHashOutputBits: 16 };
const BRIDGE_DEFAULTS = {
  profileId: 0,
  profileName: "",
  sourceFinalityScheme: 0,
  destFinalityScheme: 0,
  proofPolicyId: 0,
  bridgeAdminScheme: 0,
  bridgePauseScheme: 0,
  hashSuiteId: 0,
  allowsClassicalAdmin: false,
  allowsBlsAggregate: false,
  allowsKzgCommitment: false,
  allowsGroth16Wrap: false,
  allowsPairingPrecompile: false,
  postQuantumEndToEnd: false,
};

/** `position` checked and completed: every field present, IDs 32 bytes, height a bigint. */
function positionArg(p, name = "position") {
  const z = new Uint8Array(ID_SIZE);
  const v = recordArg(p, name, {
    chainId: z,
    height: 0n,
    round: 0,
    blockId: z,
    parentId: z,
    canonicalId: z,
    parentCanonicalId: z,
    executionStateRoot: z,
    payloadRoot: z,
    validatorSetRoot: z,
  });
  for (const [key, value] of Object.entries(v)) {
    if (key === "height") v.height = int64Arg(value, `${name}.height`, false);
    else if (key === "round") v.round = uintArg(value, `${name}.round`, 32);
    else fixedArg(value, `${name}.${key}`, ID_SIZE);
  }
  return v;
}

function iterableArg(v, name) {
  if (v == null || typeof v[Symbol.iterator] !== "function" || typeof v === "string") {
    throw new TypeError(`${name} must be iterable, not ${typeName(v)}`);
  }
  return v;
}

function policyArg(options) {
  const o = recordArg(options, "options", {
    epochHeight: undefined,
    requiredThreshold: undefined,
    acceptedTier: undefined,
    context: null,
  });
  return {
    epochHeight: int64Arg(o.epochHeight, "epochHeight", false),
    requiredThreshold: uintArg(o.requiredThreshold, "requiredThreshold", 32),
    acceptedTier: uintArg(o.acceptedTier, "acceptedTier", 8),
    context: o.context,
  };
}

// ---- Handles -----------------------------------------------------------------------------------

/**
 * The shared life of an object that owns memory in the module: free() releases it once (a second
 * call does nothing), [Symbol.dispose] too where the runtime defines the symbol, and a
 * FinalizationRegistry frees one that is collected unfreed. Using a freed object is a TypeError,
 * as using a detached ArrayBuffer is.
 */
function handleBase(what, core, freeFn) {
  let adopt;
  let pointer;
  class Handle {
    #ptr = 0;

    static {
      adopt = (obj, ptr) => {
        obj.#ptr = ptr;
        core.registry.register(obj, { free: core.x[freeFn], ptr }, obj);
      };
      // The module pointer of `obj`, checked to be a live object of class `cls`.
      pointer = (cls, obj, name) => {
        if (!(obj instanceof cls)) {
          throw new TypeError(
            `${name} must be a ${cls.name} of this instance, not ${typeName(obj)}`,
          );
        }
        if (obj.#ptr === 0) throw new TypeError(`qor: the ${what} has been freed`);
        return obj.#ptr;
      };
    }

    /** Releases the module's memory; later calls do nothing, later use throws a TypeError. */
    free() {
      if (this.#ptr === 0) return;
      core.registry.unregister(this);
      core.x[freeFn](this.#ptr);
      this.#ptr = 0;
    }

    /** True once free() has been called. */
    get freed() {
      return this.#ptr === 0;
    }
  }
  if (typeof Symbol.dispose === "symbol") {
    Handle.prototype[Symbol.dispose] = function dispose() {
      this.free();
    };
  }
  return { Handle, adopt, pointer };
}

function quorumCertClass(core, tablePtr, contextPtr) {
  const { Handle, adopt, pointer } = handleBase("certificate", core, "qor_cert_free");
  let making = false;
  const make = (ptr) => {
    making = true;
    try {
      const cert = new QuorumCert();
      adopt(cert, ptr);
      return cert;
    } finally {
      making = false;
    }
  };

  /** A quorum certificate held in the module: its header and its votes, in the order held. */
  class QuorumCert extends Handle {
    /** A new certificate with `header` ({version = 3, qcType = 1, tier, threshold, position})
     * and no votes; addVote appends them. */
    constructor(header) {
      super();
      if (making) return;
      const h = recordArg(header, "header", {
        version: QUORUM_CERT_VERSION,
        qcType: QC_FINALITY,
        tier: undefined,
        threshold: undefined,
        position: undefined,
      });
      const values = {
        version: uintArg(h.version, "header.version", 16),
        qcType: uintArg(h.qcType, "header.qcType", 8),
        tier: uintArg(h.tier, "header.tier", 8),
        threshold: uintArg(h.threshold, "header.threshold", 32),
        position: positionArg(h.position, "header.position"),
      };
      const ptr = core.frame((f) => {
        core.call("qor_cert_new", core.struct(f, core.layouts.header, values), core.out());
        return core.handleOut();
      });
      adopt(this, ptr);
    }

    /** The certificate encoded in `wire`. Checks the layout only, never validity; refusals:
     * ErrQCHeaderTruncated, ErrQCVoteTruncated, ErrQCAcceptByte, ErrQCSignatureLength,
     * ErrQCTrailingBytes, the first fault deciding. */
    static unmarshalBinary(wire) {
      bytesArg(wire, "wire");
      const ptr = core.frame((f) => {
        core.call("qor_cert_unmarshal", f.bytes(wire), wire.length, core.out());
        return core.handleOut();
      });
      return make(ptr);
    }

    /** Appends a vote (the signature copied, of any length). */
    addVote(nodeId, accept, signature) {
      const ptr = pointer(QuorumCert, this, "certificate");
      fixedArg(nodeId, "nodeId", NODE_ID_SIZE);
      boolArg(accept, "accept");
      bytesArg(signature, "signature");
      core.frame((f) =>
        core.call(
          "qor_cert_add_vote",
          ptr,
          f.bytes(nodeId),
          accept,
          f.bytes(signature),
          signature.length,
        ),
      );
    }

    /** The header: {version, qcType, tier, threshold, position}. */
    get header() {
      const ptr = pointer(QuorumCert, this, "certificate");
      return core.frame((f) => {
        const out = f.alloc(core.layouts.header.size);
        core.call("qor_cert_get_header", ptr, out);
        return core.readStruct(core.layouts.header, out);
      });
    }

    /** The number of votes. */
    get voteCount() {
      return core.x.qor_cert_vote_count(pointer(QuorumCert, this, "certificate")) >>> 0;
    }

    /** Vote `index`: {nodeId, accept, signature}, copies of the certificate's bytes. */
    vote(index) {
      const ptr = pointer(QuorumCert, this, "certificate");
      const count = this.voteCount;
      if (!Number.isInteger(index))
        throw new TypeError(`index must be an integer, not ${typeName(index)}`);
      if (index < 0 || index >= count)
        throw new RangeError(`index ${index} is not in 0 .. ${count - 1}`);
      return core.frame((f) => {
        const out = f.alloc(core.layouts.vote.size);
        core.call("qor_cert_get_vote", ptr, index, out);
        const v = core.readStruct(core.layouts.vote, out);
        return {
          nodeId: v.nodeId,
          accept: v.accept,
          signature: core.read(v.signature, v.signatureLen),
        };
      });
    }

    /** Every vote, in the order held. */
    get votes() {
      return Array.from({ length: this.voteCount }, (_, i) => this.vote(i));
    }

    /** The binary encoding: 280 bytes of header, then per vote 25 bytes and its signature. */
    marshalBinary() {
      const ptr = pointer(QuorumCert, this, "certificate");
      return core.frame((f) => {
        core.x.qor_cert_marshal(ptr, 0, 0, core.out(), 0);
        const size = core.handleOut();
        return core.callSized("qor_cert_marshal", f, size, ptr);
      });
    }

    /** Returns when every vote is an accept vote by a distinct voter of `table`, signed over the
     * position's accept message, and the votes reach the certificate's own threshold at tier
     * Vesk or Orrin; otherwise throws the first refusal of the engine's Verify. The threshold and
     * tier are the certificate's own claims, which nobody signs: a node judges with
     * verifyForPolicy. */
    verify(table, options) {
      const ptr = pointer(QuorumCert, this, "certificate");
      const o = recordArg(options, "options", { epochHeight: undefined, context: null });
      const height = int64Arg(o.epochHeight, "epochHeight", false);
      core.call("qor_cert_verify", ptr, tablePtr(table), height, contextPtr(o.context));
    }

    /** verify, then the caller's policy: a required threshold of 0 is ErrQCPolicyThresholdZero,
     * a tier other than acceptedTier ErrQCTierNotAccepted, fewer verified accept votes than
     * requiredThreshold ErrQCBelowRequiredThreshold. */
    verifyForPolicy(table, options) {
      const ptr = pointer(QuorumCert, this, "certificate");
      const o = policyArg(options);
      core.call(
        "qor_cert_verify_for_policy",
        ptr,
        tablePtr(table),
        o.epochHeight,
        o.requiredThreshold,
        o.acceptedTier,
        contextPtr(o.context),
      );
    }
  }
  return {
    cls: QuorumCert,
    pointer: (obj, name = "certificate") => pointer(QuorumCert, obj, name),
  };
}

function keyTableClass(core) {
  const { Handle, adopt, pointer } = handleBase("key table", core, "qor_key_table_free");
  let making = false;

  /** A committee's public keys by node ID, immutable once built. Made by fromCompressed or
   * fromSecretKeys. */
  class KeyTable extends Handle {
    constructor() {
      super();
      if (!making)
        throw new TypeError(
          "a KeyTable is made by KeyTable.fromCompressed or KeyTable.fromSecretKeys",
        );
    }

    static #made(fn, entries, what, size) {
      const pairs = entryPairs(entries, what, size);
      const ptr = core.frame((f) => {
        const nodes = f.alloc(pairs.length * NODE_ID_SIZE);
        const keys = f.alloc(pairs.length * size);
        const u8 = new Uint8Array(core.x.memory.buffer);
        pairs.forEach(([node, key], i) => {
          u8.set(node, nodes + i * NODE_ID_SIZE);
          u8.set(key, keys + i * size);
        });
        core.call(fn, nodes, keys, pairs.length, core.out());
        return core.handleOut();
      });
      making = true;
      try {
        const table = new KeyTable();
        adopt(table, ptr);
        return table;
      } finally {
        making = false;
      }
    }

    /** From [node ID, compressed public key] pairs (any iterable of them, or a Map). Refuses a
     * key that publicKeyFromBytes refuses ("chain: public key of node NodeID-...: " and its
     * refusal, with that refusal's class) and a node listed twice (ErrKeyTableDuplicateNode). */
    static fromCompressed(entries) {
      return KeyTable.#made(
        "qor_key_table_from_compressed",
        entries,
        "public key",
        PUBLIC_KEY_SIZE,
      );
    }

    /** From [node ID, secret key] pairs: the public key of each. A secret key that does not
     * decode gives no public key, refused as ErrKeyTableAbsentKey; a node listed twice is
     * ErrKeyTableDuplicateNode. */
    static fromSecretKeys(entries) {
      return KeyTable.#made(
        "qor_key_table_from_secret_keys",
        entries,
        "secret key",
        SECRET_KEY_SIZE,
      );
    }
  }
  return { cls: KeyTable, pointer: (obj) => pointer(KeyTable, obj, "table") };
}

function entryPairs(entries, what, size) {
  const pairs = [];
  for (const entry of iterableArg(entries, "entries")) {
    if (!Array.isArray(entry) || entry.length !== 2) {
      throw new TypeError(`each entry must be a [node ID, ${what}] pair, not ${typeName(entry)}`);
    }
    pairs.push([fixedArg(entry[0], "node ID", NODE_ID_SIZE), fixedArg(entry[1], what, size)]);
  }
  return pairs;
}

function contextClass(core) {
  const { Handle, adopt, pointer } = handleBase("context", core, "qor_context_free");

  /** Threads for verification work, as the module offers them. A WebAssembly module has none of
   * its own: a context of any size runs the work on the calling thread. */
  class Context extends Handle {
    constructor(threads) {
      super();
      uintArg(threads, "threads", 32);
      const ptr = core.frame(() => {
        core.call("qor_context_new", threads, core.out());
        return core.handleOut();
      });
      adopt(this, ptr);
      this.threads = threads;
    }
  }
  // A context's pointer, or NULL for none (the calling thread).
  return { cls: Context, pointer: (obj) => (obj == null ? 0 : pointer(Context, obj, "context")) };
}
