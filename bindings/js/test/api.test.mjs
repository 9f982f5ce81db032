// The package's own behaviour: loading, errors, argument checks, handles, and certificates made,
// encoded and verified with real keys.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import * as Q from "../qor.js";

const wasmURL = new URL("../qor.wasm", import.meta.url);
const qor = await Q.load();

/** A committee with real keys and certificates its first members sign. */
function committee(n) {
  const sks = Array.from({ length: n }, (_, i) =>
    qor.secretKeyFromSeed(new Uint8Array(32).fill(i + 1)),
  );
  const nodes = Array.from({ length: n }, (_, i) => Uint8Array.of(...new Uint8Array(19), i + 1));
  const position = {
    chainId: new Uint8Array(32).fill(0xc1),
    height: 2n ** 60n + 5n, // beyond a double's exact integers
    round: 7,
    blockId: new Uint8Array(32).fill(0xb1),
    parentId: new Uint8Array(32).fill(0xb0),
  };
  return {
    nodes,
    position,
    table: () =>
      qor.KeyTable.fromCompressed(
        nodes.map((node, i) => [node, qor.publicKeyFromSecretKey(sks[i])]),
      ),
    cert(voters, { threshold = voters, tier = Q.Finality.VESK } = {}) {
      const c = new qor.QuorumCert({ tier, threshold, position });
      const message = qor.voteMessage(position);
      for (let i = 0; i < voters; i++) c.addVote(nodes[i], true, qor.sign(sks[i], message));
      return c;
    },
  };
}

test("load takes the module as bytes, a URL, a Response or a compiled module", async () => {
  const bytes = readFileSync(wasmURL);
  const sources = {
    bytes: new Uint8Array(bytes),
    buffer: bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
    url: wasmURL,
    text: wasmURL.href,
    response: new Response(bytes, { headers: { "Content-Type": "application/wasm" } }),
    module: await WebAssembly.compile(bytes),
  };
  for (const [kind, wasm] of Object.entries(sources)) {
    const other = await Q.load({ wasm });
    assert.equal(
      other.cb58Encode(Uint8Array.of(0, 1, 2)),
      qor.cb58Encode(Uint8Array.of(0, 1, 2)),
      kind,
    );
    assert.notEqual(other, qor, kind);
  }
  assert.equal(await Q.load(), qor, "the default instance is loaded once");
  await assert.rejects(Q.load({ wasm: 42 }), TypeError);
  await assert.rejects(Q.load({ wasm: new Uint8Array(8) }), WebAssembly.CompileError);
});

test("the package's version is the library's", () => {
  const pkg = JSON.parse(readFileSync(new URL("../package.json", import.meta.url), "utf8"));
  assert.equal(qor.version, pkg.version);
  assert.equal(qor.abiVersion, 1);
  assert.equal(qor.statusName(106), "ErrQCBelowThreshold");
  assert.equal(qor.statusName(5), "");
  assert.equal(qor.statusName(99999), null);
});

test("a refusal is its sentinel's class with the library's exact text", () => {
  const cases = [
    [
      () => qor.toShortId(new Uint8Array(19)),
      Q.ErrInvalidHashLen,
      "ErrInvalidHashLen",
      "invalid hash length: expected 20 bytes but got 19",
    ],
    [
      () => qor.secretKeyFromSeed(new Uint8Array(31)),
      Q.PlainError,
      "",
      "seed must be at least 32 bytes",
    ],
    [() => qor.nodeIdUnmarshalJson('"abc"'), Q.ErrShortNodeID, "errShortNodeID", undefined],
    [() => qor.cb58Decode("0OIl"), Q.ErrBase58Decoding, "ErrBase58Decoding", undefined],
    [
      () => qor.QuorumCert.unmarshalBinary(new Uint8Array(279)),
      Q.ErrQCHeaderTruncated,
      "ErrQCHeaderTruncated",
      undefined,
    ],
  ];
  for (const [call, cls, sentinel, text] of cases) {
    assert.throws(call, (e) => {
      assert.ok(e instanceof cls && e instanceof Q.QorError && e instanceof Error, `${e}`);
      assert.equal(e.sentinel, sentinel);
      assert.equal(e.name, cls.name);
      assert.equal(e.message, e.text);
      assert.ok(e.text.length > 0);
      if (text !== undefined) assert.equal(e.text, text);
      return true;
    });
  }
});

test("bad arguments are TypeError or RangeError before the library is called", () => {
  const sk = qor.secretKeyFromSeed(new Uint8Array(32));
  const table = committee(1).table();
  const cert = committee(1).cert(1);
  const cases = [
    [() => qor.sign(sk, "message"), TypeError],
    [() => qor.toShortId([1, 2]), TypeError],
    [() => qor.nodeIdString(new Uint8Array(19)), RangeError],
    [() => qor.twoThirdsStakeFloor(-1n), RangeError],
    [() => qor.twoThirdsStakeFloor(2n ** 64n), RangeError],
    [() => qor.veskQuorum(2n ** 63n), RangeError],
    [() => qor.twoThirdsStakeFloor(1.5), TypeError],
    [() => qor.twoThirdsStakeFloor(2 ** 53), TypeError],
    [() => qor.voteMessage({ chainID: new Uint8Array(32) }), TypeError],
    [() => qor.voteMessage({ round: 2 ** 32 }), RangeError],
    [() => qor.voteMessage({}, 1), TypeError],
    [() => new qor.QuorumCert({ tier: 256, threshold: 1, position: {} }), RangeError],
    [() => new qor.QuorumCert({ threshold: 1, position: {} }), TypeError],
    [() => cert.verify(table, {}), TypeError],
    [() => cert.verify({}, { epochHeight: 0n }), TypeError],
    [
      () =>
        cert.verifyForPolicy(table, { epochHeight: 0n, requiredThreshold: 1, acceptedTier: -1 }),
      RangeError,
    ],
    [() => qor.KeyTable.fromCompressed([[new Uint8Array(20)]]), TypeError],
    [() => new qor.KeyTable(), TypeError],
    [() => qor.batchVerify(new Uint8Array(1), [new Uint8Array(48)], []), RangeError],
    [() => qor.profileValidate({ profileId: -1 }), RangeError],
    [() => qor.profileValidate({ allowedProofBackends: [256] }), RangeError],
  ];
  cases.forEach(([call, cls], i) => assert.throws(call, cls, `case ${i}`));
  cert.free();
  table.free();
});

test("a handle is freed once; using it afterwards is a TypeError", async () => {
  const c = committee(2);
  const table = c.table();
  const cert = c.cert(2);
  cert.verify(table, { epochHeight: 0n });
  table.free();
  table.free();
  assert.equal(table.freed, true);
  assert.throws(() => cert.verify(table, { epochHeight: 0n }), /the key table has been freed/);
  cert[Symbol.dispose]();
  assert.equal(cert.freed, true);
  assert.throws(() => cert.marshalBinary(), TypeError);
  const context = new qor.Context(2);
  context.free();
  assert.throws(() => qor.batchVerify(new Uint8Array(1), [], [], context), TypeError);
  // An object of another instance is not this one's.
  const other = await Q.load({ wasm: readFileSync(wasmURL) });
  const foreign = c.table();
  assert.throws(
    () =>
      other.QuorumCert.unmarshalBinary(c.cert(1).marshalBinary()).verify(foreign, {
        epochHeight: 0n,
      }),
    TypeError,
  );
  foreign.free();
});

test("a certificate round-trips through its encoding with every field exact", () => {
  const c = committee(3);
  const cert = c.cert(3, { threshold: 2 });
  const wire = cert.marshalBinary();
  assert.equal(wire.length, 280 + 3 * 121);
  const back = qor.QuorumCert.unmarshalBinary(wire);
  const h = back.header;
  assert.deepEqual(h, cert.header);
  assert.equal(h.position.height, 2n ** 60n + 5n);
  assert.deepEqual(h.position.canonicalId, new Uint8Array(32));
  assert.equal(h.version, Q.QUORUM_CERT_VERSION);
  assert.equal(h.qcType, Q.QC_FINALITY);
  assert.equal(back.voteCount, 3);
  assert.deepEqual(back.votes, cert.votes);
  assert.deepEqual(back.vote(2).nodeId, c.nodes[2]);
  assert.throws(() => back.vote(3), RangeError);
  // A vote of any signature length is held and encoded as it is.
  back.addVote(new Uint8Array(20).fill(9), false, Uint8Array.of(1, 2, 3));
  assert.deepEqual(back.vote(3), {
    nodeId: new Uint8Array(20).fill(9),
    accept: false,
    signature: Uint8Array.of(1, 2, 3),
  });
  assert.equal(back.marshalBinary().length, wire.length + 28);
  cert.free();
  back.free();
});

test("verification: the certificate's own claims, then the node's policy, one by one or many", () => {
  const c = committee(4);
  const table = c.table();
  const good = c.cert(3);
  const few = c.cert(2, { threshold: 2 });
  const policy = { epochHeight: 0n, requiredThreshold: 3, acceptedTier: Q.Finality.VESK };
  good.verify(table, { epochHeight: 0n });
  good.verifyForPolicy(table, policy);
  assert.throws(() => few.verifyForPolicy(table, policy), Q.ErrQCBelowRequiredThreshold);
  assert.throws(
    () => good.verifyForPolicy(table, { ...policy, acceptedTier: Q.Finality.ORRIN }),
    Q.ErrQCTierNotAccepted,
  );
  const verdicts = qor.verifyMany([good, few], table, policy);
  assert.equal(verdicts[0], null);
  assert.ok(verdicts[1] instanceof Q.ErrQCBelowRequiredThreshold);
  assert.throws(
    () => few.verifyForPolicy(table, policy),
    (e) => e.text === verdicts[1].text,
  );
  assert.deepEqual(qor.verifyMany([], table, policy), []);
  // A context of several threads does the same work on the calling thread.
  const context = new qor.Context(4);
  good.verifyForPolicy(table, { ...policy, context });
  assert.deepEqual(
    qor.verifyMany([good, few], table, { ...policy, context }).map((v) => v?.sentinel ?? null),
    [null, "ErrQCBelowRequiredThreshold"],
  );
  context.free();
  for (const h of [table, good, few]) h.free();
});

test("the batch check finds the first invalid entry; a wrong length is invalid where it stands", () => {
  const message = Uint8Array.of(1, 2, 3);
  const sks = [1, 2, 3].map((i) => qor.secretKeyFromSeed(new Uint8Array(32).fill(i)));
  const pks = sks.map((sk) => qor.publicKeyFromSecretKey(sk));
  const sigs = sks.map((sk) => qor.sign(sk, message));
  assert.equal(qor.batchVerify(message, pks, sigs), 3);
  assert.equal(qor.batchVerify(message, pks, [sigs[0], sigs[2], sigs[1]]), 1);
  assert.equal(
    qor.batchVerify(
      message,
      [pks[0], pks[1].subarray(1), pks[2]],
      [sigs[0], sigs[1], sigs[2].subarray(1)],
    ),
    1,
  );
  assert.equal(qor.batchVerify(message, [], []), 0);
  assert.equal(qor.verify(pks[0], sigs[0], message), true);
  assert.equal(qor.verify(pks[0].subarray(1), sigs[0], message), false);
});

test("a built-in profile reads back whole: its digest is the hash of its fields", () => {
  for (const which of Object.values(Q.BuiltinProfile)) {
    const p = qor.builtinProfile(which);
    assert.ok(p.profileName.length > 0 && p.allowedProofBackends.length > 0, `profile ${which}`);
    assert.deepEqual(qor.profileComputeHash(p), p.profileHash, `profile ${which}`);
  }
  for (const which of Object.values(Q.BuiltinBridgeProfile)) {
    const b = qor.builtinBridgeProfile(which);
    assert.ok(b.profileName.length > 0);
    qor.bridgeProfileValidate(b);
  }
  assert.throws(
    () => qor.profileComputeHash({}),
    (e) => e.text.startsWith("ChainSecurityProfile.ComputeHash: "),
  );
});

test("an object collected unfreed is freed for it", () => {
  // 300 certificates holding 16 MiB each, dropped unfreed: 4.8 GiB in all, more than the module's
  // memory can hold (4 GiB), so the run ends out of memory unless the collected ones are freed.
  const script = `
    import { load } from ${JSON.stringify(new URL("../qor.js", import.meta.url).href)};
    const qor = await load();
    const signature = new Uint8Array(16 << 20);
    for (let i = 0; i < 300; i++) {
      const cert = new qor.QuorumCert({ tier: 2, threshold: 1, position: {} });
      cert.addVote(new Uint8Array(20), true, signature);
      if (i % 16 === 15) {
        globalThis.gc();
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
    }
    console.log("done");`;
  const out = execFileSync(process.execPath, ["--expose-gc", "--input-type=module", "-e", script], {
    encoding: "utf8",
  });
  assert.equal(out, "done\n");
});
