import { ErrQCBelowRequiredThreshold, Finality, QorError, load } from "qor";

const qor = await load();

// A committee of four: node IDs and the keys of their secret keys.
const seeds = [1, 2, 3, 4].map((i) => new Uint8Array(32).fill(i));
const secretKeys = seeds.map((seed) => qor.secretKeyFromSeed(seed));
const nodeIds = [1, 2, 3, 4].map((i) => Uint8Array.of(...new Uint8Array(19), i));
const committee = nodeIds.map((id, i) => [id, qor.publicKeyFromSecretKey(secretKeys[i])]);

// Three of them sign the accept message of a position; the certificate travels encoded.
const position = { chainId: new Uint8Array(32).fill(0xc1), height: 1_000_000n, round: 0 };
const message = qor.voteMessage(position);
const made = new qor.QuorumCert({ tier: Finality.VESK, threshold: 3, position });
for (let i = 0; i < 3; i++) made.addVote(nodeIds[i], true, qor.sign(secretKeys[i], message));
const wire = made.marshalBinary();
made.free();

// A node decodes it and judges it against its own quorum and tier.
const cert = qor.QuorumCert.unmarshalBinary(wire);
const table = qor.KeyTable.fromCompressed(committee);
for (const quorum of [3, 4]) {
  try {
    cert.verifyForPolicy(table, {
      epochHeight: 0n,
      requiredThreshold: quorum,
      acceptedTier: Finality.VESK,
    });
    console.log(`quorum ${quorum}: accepted`);
  } catch (e) {
    if (e instanceof ErrQCBelowRequiredThreshold)
      console.log(`quorum ${quorum}: too few votes: ${e.message}`);
    else if (e instanceof QorError)
      console.log(`quorum ${quorum}: refused: ${e.sentinel}: ${e.message}`);
    else throw e;
  }
}
cert.free();
table.free();
