// Compiled by `tsc --strict` (npm run check), never run: the declarations accept the package's
// idioms and refuse what the package refuses.
import {
  ErrQCBelowRequiredThreshold,
  Finality,
  QorError,
  load,
  type KeyEntry,
  type Qor,
  type SignedVote,
} from "../qor.js";

export async function judge(
  wire: Uint8Array,
  committee: KeyEntry[],
  height: bigint,
): Promise<string> {
  const qor: Qor = await load({ wasm: new URL("../qor.wasm", import.meta.url) });
  using cert = qor.QuorumCert.unmarshalBinary(wire);
  using table = qor.KeyTable.fromCompressed(committee);
  try {
    cert.verifyForPolicy(table, {
      epochHeight: height,
      requiredThreshold: 67,
      acceptedTier: Finality.VESK,
    });
    return "ok";
  } catch (e) {
    if (e instanceof ErrQCBelowRequiredThreshold) return "wait for more votes";
    if (e instanceof QorError) return `${e.sentinel}: ${e.text}`;
    throw e;
  }
}

export function build(qor: Qor, sk: Uint8Array): Uint8Array {
  const position = { chainId: new Uint8Array(32), height: 7n, round: 1 };
  const cert = new qor.QuorumCert({ tier: Finality.VESK, threshold: 1, position });
  const vote: SignedVote = {
    nodeId: new Uint8Array(20),
    accept: true,
    signature: qor.sign(sk, qor.voteMessage(position)),
  };
  cert.addVote(vote.nodeId, vote.accept, vote.signature);
  const height: bigint = cert.header.position.height;
  const floor: bigint = qor.twoThirdsStakeFloor(height);
  void floor;
  const wire = cert.marshalBinary();
  cert.free();
  // @ts-expect-error: a header needs its tier, threshold and position
  new qor.QuorumCert({ tier: 2 });
  // @ts-expect-error: bytes are Uint8Array, not strings
  qor.sign(sk, "message");
  return wire;
}
