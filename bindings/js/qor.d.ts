// qor: the certificate core of the consensus engine over its WebAssembly build.
//
// load() once (asynchronous), then every call is synchronous. Bytes are Uint8Array, 64-bit
// integers bigint (a safe-integer number is taken as input too). Every refusal of the library is
// a QorError subclass named after its sentinel, carrying the library's exact text. A wrong type
// is a TypeError, a wrong length or an integer out of range a RangeError, thrown before the
// library is called. Objects that own memory in the module (QuorumCert, KeyTable, Context) are
// released by free() or [Symbol.dispose]; one collected unfreed is freed then.

/** An integer of 64 bits: a bigint, or a number that is a safe integer. */
export type Int64 = bigint | number;

// ---- Errors ----------------------------------------------------------------------------------

/** A refusal of the library: its exact text (also .message), its status and its sentinel. */
export class QorError extends Error {
  /** The library's exact error text. */
  readonly text: string;
  /** The C interface's status code (qor.h's QOR_ERR_...). */
  readonly status: number;
  /** The engine's name of the sentinel error it is or wraps; "" for a plain refusal. */
  readonly sentinel: string;
  constructor(text: string, status: number, sentinel: string);
}
/** A failure of the C interface itself (a bad argument, memory, an internal failure). */
export class InterfaceError extends QorError {}
/** A refusal that names no sentinel ("seed must be at least 32 bytes"). */
export class PlainError extends QorError {}
export class ErrQCNil extends QorError {}
export class ErrQCVersion extends QorError {}
export class ErrQCType extends QorError {}
export class ErrQCNoVotes extends QorError {}
export class ErrQCThresholdZero extends QorError {}
export class ErrQCNotStrictlyIncreasing extends QorError {}
export class ErrQCBelowThreshold extends QorError {}
export class ErrQCVoteNotAccept extends QorError {}
export class ErrQCSigInvalid extends QorError {}
export class ErrQCVerifierNil extends QorError {}
export class ErrQCUnknownTier extends QorError {}
export class ErrQCPolicyThresholdZero extends QorError {}
export class ErrQCBelowRequiredThreshold extends QorError {}
export class ErrQCTierNotAccepted extends QorError {}
export class ErrQCTooLarge extends QorError {}
export class ErrQCHeaderTruncated extends QorError {}
export class ErrQCVoteTruncated extends QorError {}
export class ErrQCTrailingBytes extends QorError {}
export class ErrQCAcceptByte extends QorError {}
export class ErrQCSignatureLength extends QorError {}
export class ErrKeyTableDuplicateNode extends QorError {}
export class ErrKeyTableAbsentKey extends QorError {}
export class ErrProfileNil extends QorError {}
export class ErrProfileFieldUnset extends QorError {}
export class ErrProfileFieldInvalid extends QorError {}
export class ErrProfileFieldUnknown extends QorError {}
export class ErrBridgeProfileNil extends QorError {}
export class ErrBridgeProfileFieldUnset extends QorError {}
export class ErrBridgeProfileFieldInvalid extends QorError {}
export class ErrBridgeProfileFieldUnknown extends QorError {}
export class ErrBridgeProfileClassicalUnderStrict extends QorError {}
export class ErrFailedSecretKeyDeserialize extends QorError {}
export class ErrFailedSignatureDecompress extends QorError {}
export class ErrInvalidSignature extends QorError {}
export class ErrPublicKeyLength extends QorError {}
export class ErrPublicKeyEncoding extends QorError {}
export class ErrPublicKeyNotOnCurve extends QorError {}
export class ErrPublicKeyInfinity extends QorError {}
export class ErrPublicKeyNotInGroup extends QorError {}
export class ErrShortNodeID extends QorError {}
export class ErrMissingQuotes extends QorError {}
export class ErrMissingPrefix extends QorError {}
export class ErrBase58Decoding extends QorError {}
export class ErrBase58ZeroLength extends QorError {}
export class ErrBase58HighBit extends QorError {}
export class ErrBase58InvalidDigit extends QorError {}
export class ErrBase58Overflow extends QorError {}
export class ErrMissingChecksum extends QorError {}
export class ErrBadChecksum extends QorError {}
export class ErrEncodingOverFlow extends QorError {}
export class ErrInvalidHashLen extends QorError {}
export class ErrInvalidHex extends QorError {}

// ---- Constants -------------------------------------------------------------------------------

export const Finality: Readonly<{ AMBREL: 0; RUSK: 1; VESK: 2; ORRIN: 3; DALM: 4 }>;
/** The certificate type of a finality certificate. */
export const QC_FINALITY: 1;
/** The certificate version this engine writes and verifies. */
export const QUORUM_CERT_VERSION: 3;
export const BuiltinProfile: Readonly<{
  STRICT_PQ: 0;
  PERMISSIVE: 1;
  FIPS: 2;
  FORK_CLASSICAL_COMPAT_UNSAFE: 3;
}>;
export const BuiltinBridgeProfile: Readonly<{ STRICT_PQ: 0; CLASSICAL_COMPAT: 1 }>;
export const NODE_ID_PREFIX: "NodeID-";

// ---- Records ---------------------------------------------------------------------------------

/** The position a vote binds. An all-zero canonicalId means "use blockId", an all-zero
 * parentCanonicalId "use parentId". */
export interface VotePosition {
  chainId: Uint8Array;
  height: bigint;
  round: number;
  blockId: Uint8Array;
  parentId: Uint8Array;
  canonicalId: Uint8Array;
  parentCanonicalId: Uint8Array;
  executionStateRoot: Uint8Array;
  payloadRoot: Uint8Array;
  validatorSetRoot: Uint8Array;
}
/** A position as given: fields left out are zero (IDs of 32 zero bytes). */
export type VotePositionInit = Partial<Omit<VotePosition, "height">> & { height?: Int64 };

/** A certificate's fields other than its votes, as held: any values. */
export interface CertHeader {
  version: number;
  qcType: number;
  tier: number;
  /** The accept votes the certificate says it needs. */
  threshold: number;
  position: VotePosition;
}
export interface CertHeaderInit {
  /** Default QUORUM_CERT_VERSION. */
  version?: number;
  /** Default QC_FINALITY. */
  qcType?: number;
  tier: number;
  threshold: number;
  position: VotePositionInit;
}

/** One vote of a certificate: a valid signature is 96 bytes, but any length is held. */
export interface SignedVote {
  nodeId: Uint8Array;
  accept: boolean;
  signature: Uint8Array;
}

/** A chain security profile, its fields in the engine's declared order. profileHash is not read
 * by validation or hashing; the built-in profiles carry their digest there. */
export interface ChainSecurityProfile {
  profileId: number;
  profileName: string;
  profileHash: Uint8Array;
  hashSuiteId: number;
  identitySchemeId: number;
  finalitySchemeId: number;
  highValueSchemeId: number;
  proofPolicyId: number;
  allowedProofBackends: number[];
  allowedProofFormats: number[];
  minSoundnessBits: number;
  minHashOutputBits: number;
  requireTransparent: boolean;
  forbidPairings: boolean;
  forbidKzg: boolean;
  forbidTrustedSetup: boolean;
  forbidClassicalSnarks: boolean;
  forbidDevProofs: boolean;
  forbidFallbacks: boolean;
  walletSchemeId: number;
  txSchemeId: number;
  contractAuthId: number;
  keyExchangeId: number;
  highValueKem: number;
  recoverySchemeId: number;
  forbidEcdsaWallets: boolean;
  forbidEcdsaContractAuth: boolean;
  forbidBlsContractAuth: boolean;
  forbidClassicalKem: boolean;
  requireTypedTxAuth: boolean;
}
/** A profile as given: fields left out are zero, false, "" or empty; a name may be bytes. */
export type ChainSecurityProfileInit = Partial<
  Omit<ChainSecurityProfile, "profileName" | "allowedProofBackends" | "allowedProofFormats">
> & {
  profileName?: string | Uint8Array;
  allowedProofBackends?: Iterable<number>;
  allowedProofFormats?: Iterable<number>;
};

/** A bridge profile, its fields in the engine's declared order (the engine's Name is
 * profileName). */
export interface BridgeProfile {
  profileId: number;
  profileName: string;
  sourceFinalityScheme: number;
  destFinalityScheme: number;
  proofPolicyId: number;
  bridgeAdminScheme: number;
  bridgePauseScheme: number;
  hashSuiteId: number;
  allowsClassicalAdmin: boolean;
  allowsBlsAggregate: boolean;
  allowsKzgCommitment: boolean;
  allowsGroth16Wrap: boolean;
  allowsPairingPrecompile: boolean;
  postQuantumEndToEnd: boolean;
}
export type BridgeProfileInit = Partial<Omit<BridgeProfile, "profileName">> & {
  profileName?: string | Uint8Array;
};

/** What the certificate checks take: the height of the epoch whose committee judges. */
export interface VerifyOptions {
  epochHeight: Int64;
  /** Threads for the work; none (the default): the calling thread. */
  context?: Context | null;
}
/** A node's policy: the accept votes it requires and the tier it accepts. */
export interface PolicyOptions extends VerifyOptions {
  requiredThreshold: number;
  acceptedTier: number;
}

// ---- Objects that own memory in the module ---------------------------------------------------

interface Owned {
  /** Releases the module's memory; a second call does nothing; later use is a TypeError. */
  free(): void;
  /** True once free() has been called. */
  readonly freed: boolean;
  [Symbol.dispose](): void;
}

/** A quorum certificate held in the module: its header and its votes, in the order held. */
export interface QuorumCert extends Owned {
  /** Appends a vote (the signature copied, of any length). */
  addVote(nodeId: Uint8Array, accept: boolean, signature: Uint8Array): void;
  readonly header: CertHeader;
  readonly voteCount: number;
  /** Vote `index` (a RangeError beyond the last). */
  vote(index: number): SignedVote;
  readonly votes: SignedVote[];
  /** The binary encoding: 280 bytes of header, then per vote 25 bytes and its signature;
   * ErrQCTooLarge for 2^32 votes or a signature of 2^32 bytes or more. */
  marshalBinary(): Uint8Array;
  /** Returns when every vote is an accept vote by a distinct voter of `table`, signed over the
   * position's accept message, and the votes reach the certificate's own threshold at tier Vesk
   * or Orrin; otherwise throws the first refusal of the engine's Verify. The threshold and tier
   * are the certificate's own claims, which nobody signs: a node judges with verifyForPolicy. */
  verify(table: KeyTable, options: VerifyOptions): void;
  /** verify, then the caller's policy: a required threshold of 0 is ErrQCPolicyThresholdZero, a
   * tier other than acceptedTier ErrQCTierNotAccepted, fewer verified accept votes than
   * requiredThreshold ErrQCBelowRequiredThreshold. */
  verifyForPolicy(table: KeyTable, options: PolicyOptions): void;
}
export interface QuorumCertConstructor {
  /** A new certificate with `header` and no votes. */
  new (header: CertHeaderInit): QuorumCert;
  /** The certificate encoded in `wire`. Checks the layout only, never validity; refusals:
   * ErrQCHeaderTruncated, ErrQCVoteTruncated, ErrQCAcceptByte, ErrQCSignatureLength,
   * ErrQCTrailingBytes, the first fault deciding. */
  unmarshalBinary(wire: Uint8Array): QuorumCert;
}

/** A [node ID (20 bytes), key] pair. */
export type KeyEntry = readonly [Uint8Array, Uint8Array];

/** A committee's public keys by node ID, immutable once built. */
export interface KeyTable extends Owned {}
export interface KeyTableConstructor {
  /** From [node ID, 48-byte compressed public key] pairs (an iterable, or a Map). Refuses a key
   * that publicKeyFromBytes refuses ("chain: public key of node NodeID-...: " and its refusal,
   * with that refusal's class) and a node listed twice (ErrKeyTableDuplicateNode). */
  fromCompressed(entries: Iterable<KeyEntry>): KeyTable;
  /** From [node ID, 32-byte secret key] pairs: the public key of each. A secret key that does
   * not decode is refused as ErrKeyTableAbsentKey; a node listed twice is
   * ErrKeyTableDuplicateNode. */
  fromSecretKeys(entries: Iterable<KeyEntry>): KeyTable;
}

/** Threads for verification work. The WebAssembly build has none of its own: the work of a
 * context of any size runs on the calling thread. */
export interface Context extends Owned {
  readonly threads: number;
}
export interface ContextConstructor {
  new (threads: number): Context;
}

// ---- The API ---------------------------------------------------------------------------------

/** The API over one instance of the WebAssembly module. */
export interface Qor {
  readonly QuorumCert: QuorumCertConstructor;
  readonly KeyTable: KeyTableConstructor;
  readonly Context: ContextConstructor;

  /** The library's version ("0.1.0"). */
  readonly version: string;
  /** The ABI version of the qor.h the module was built from. */
  readonly abiVersion: number;
  /** The engine's name of the sentinel `status` stands for; "" for none, null for a number that
   * is no status. */
  statusName(status: number): string | null;

  /** floor(2 * total / 3), exact for every unsigned 64-bit total. */
  twoThirdsStakeFloor(total: Int64): bigint;
  /** floor(total / 2). */
  halfStakeFloor(total: Int64): bigint;
  /** The smallest count strictly above two thirds of n equal-stake members; 1 when n <= 0. */
  equalStakeSupermajorityThreshold(n: Int64): bigint;
  /** The smallest strict majority of n members: 1 when n <= 0, else n / 2 + 1. */
  veskQuorum(n: Int64): bigint;
  /** veskQuorum(n) capped at three signers. */
  veskSignerFloor(n: Int64): bigint;
  /** ceil(k * 0.69) in IEEE-754 double precision; exact for |k| <= 2**53. */
  alphaForK(k: Int64): bigint;

  /** The 226-byte canonical vote message of `position`: the accept form (the one every signer
   * and verifier uses) unless `accept` is false. */
  voteMessage(position: VotePositionInit, accept?: boolean): Uint8Array;

  /** The secret key KeyGen derives from `seed` (at least 32 bytes; PlainError otherwise). */
  secretKeyFromSeed(seed: Uint8Array): Uint8Array;
  /** `bytes` checked as a secret key: 32 bytes holding a value in 1 .. r-1, else
   * ErrFailedSecretKeyDeserialize. */
  secretKeyFromBytes(bytes: Uint8Array): Uint8Array;
  /** The 48-byte public key of `sk`, refused as by secretKeyFromBytes. */
  publicKeyFromSecretKey(sk: Uint8Array): Uint8Array;
  /** The 96-byte signature of `message` under `sk`, refused as by secretKeyFromBytes. */
  sign(sk: Uint8Array, message: Uint8Array): Uint8Array;
  /** True exactly when `sig` is a signature of `message` under `pk`; false too when either does
   * not decode (a wrong length included), for an infinity key and the infinity signature. */
  verify(pk: Uint8Array, sig: Uint8Array, message: Uint8Array): boolean;
  /** `bytes` checked as a public key usable for verification; refusals in the order checked:
   * ErrPublicKeyLength, ErrPublicKeyEncoding, ErrPublicKeyNotOnCurve, ErrPublicKeyInfinity,
   * ErrPublicKeyNotInGroup. */
  publicKeyFromBytes(bytes: Uint8Array): Uint8Array;
  /** `bytes` checked as a signature: 96 bytes that decompress (else
   * ErrFailedSignatureDecompress) to a point of the order-r subgroup (else ErrInvalidSignature).
   * The point at infinity decodes. */
  signatureFromBytes(bytes: Uint8Array): Uint8Array;
  /** The index of the first entry (publicKeys[i], signatures[i]) over `message` for which verify
   * would answer false, or the number of entries when all verify: one batch check with fresh
   * random scalars. */
  batchVerify(
    message: Uint8Array,
    publicKeys: Iterable<Uint8Array>,
    signatures: Iterable<Uint8Array>,
    context?: Context | null,
  ): number;

  /** "NodeID-" and the cb58 text of the 20-byte node ID. */
  nodeIdString(nodeId: Uint8Array): string;
  /** The node ID's JSON form: its text form in double quotes. */
  nodeIdJson(nodeId: Uint8Array): string;
  /** The node ID whose text form is `text`. */
  nodeIdFromString(text: string | Uint8Array): Uint8Array;
  /** The node ID that UnmarshalJSON of `json` leaves in a node ID holding `target` (20 zero bytes
   * by default): `target` itself for "null". */
  nodeIdUnmarshalJson(json: string | Uint8Array, target?: Uint8Array): Uint8Array;
  /** The ShortID whose cb58 text is `text`. */
  shortIdFromString(text: string | Uint8Array): Uint8Array;
  /** The ShortID of what follows `prefix` in `text` (ErrMissingPrefix without it). */
  shortIdFromPrefixedString(text: string | Uint8Array, prefix: string | Uint8Array): Uint8Array;
  /** `bytes` as a ShortID; a length other than 20 is ErrInvalidHashLen. */
  toShortId(bytes: Uint8Array): Uint8Array;
  /** The cb58 text of `bytes`. */
  cb58Encode(bytes: Uint8Array): string;
  /** The payload of the cb58 text `text`. */
  cb58Decode(text: string | Uint8Array): Uint8Array;
  /** The bytes of the hex text `text` (either case); ErrInvalidHex for an odd length or another
   * character. */
  hexDecode(text: string | Uint8Array): Uint8Array;

  /** Many certificates against one table and one policy: for each, null when verifyForPolicy
   * would return, else the refusal it would throw. */
  verifyMany(
    certs: Iterable<QuorumCert>,
    table: KeyTable,
    options: PolicyOptions,
  ): (QorError | null)[];

  /** The structural validation of a chain security profile: returns, or throws the first check
   * it fails (ErrProfileFieldUnset, ErrProfileFieldInvalid, ErrProfileFieldUnknown). */
  profileValidate(profile: ChainSecurityProfileInit): void;
  /** The 48-byte canonical digest of a profile that validates; otherwise its validation failure,
   * as "ChainSecurityProfile.ComputeHash: " and the failure's text. */
  profileComputeHash(profile: ChainSecurityProfileInit): Uint8Array;
  /** The validation of a bridge profile: returns, or throws the first check it fails. */
  bridgeProfileValidate(profile: BridgeProfileInit): void;
  /** A built-in chain security profile (BuiltinProfile), its profileHash holding its digest. */
  builtinProfile(which: number): ChainSecurityProfile;
  /** A built-in bridge profile (BuiltinBridgeProfile). */
  builtinBridgeProfile(which: number): BridgeProfile;
}

/** Where the WebAssembly module comes from: its bytes, a URL (or its text), a Response (or a
 * promise of one), or a compiled module. */
export type WasmSource =
  | Uint8Array
  | ArrayBuffer
  | URL
  | string
  | Response
  | PromiseLike<Response>
  | WebAssembly.Module;

export interface LoadOptions {
  /** Default: qor.wasm beside qor.js, read from disk in Node and fetched in browsers. */
  wasm?: WasmSource;
}

/** Loads the module and returns the API over it. Without options, every call returns the same
 * instance. */
export function load(options?: LoadOptions): Promise<Qor>;
