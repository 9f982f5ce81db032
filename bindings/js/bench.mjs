#!/usr/bin/env node
// The package's speed in one run, beside the native library and two other BLS libraries:
//   - the module: qor.wasm's size (raw and gzipped) and the time to load it (compile and
//     instantiate) the first time in a process;
//   - a certificate of 1, 16 and 100 votes judged with verifyForPolicy on one thread, against the
//     native C++ library's BM_Cpp/VerifyForPolicy/100 and BM_VerifyOnContext/N/1 (one certificate
//     on the calling thread alone) when --cpp-bench names a pellar_bench;
//   - the same 100 (key, message, signature) checks, one message of 226 bytes as a certificate's
//     votes share, from bytes (decoding with its checks included): 100 single verifications with
//     the package, @noble/curves (pure JavaScript) and bls-eth-wasm (WebAssembly, mcl's
//     arithmetic), and the package's batch check of the 100.
// Each figure is the median of --samples samples, a sample being as many calls as fill about 0.2 s:
// the CPU time of the process per call (process.cpuUsage; JavaScript runs on one thread), which a
// busy machine changes less than the wall time, shown beside it. Native figures are
// pellar_bench's CPU time, on the calling thread alone.
//
//   node bench.mjs [--cpp-bench ../../build/release/bench/pellar_bench] [--samples 9]

import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { gzipSync } from "node:zlib";
import { Finality, load } from "./qor.js";

const { values: args } = parseArgs({
  options: { "cpp-bench": { type: "string" }, samples: { type: "string", default: "9" } },
});
const SAMPLES = Number(args.samples);

const cpuNow = () => {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
};
const median = (xs) => xs.sort((a, b) => a - b)[xs.length >> 1];

/** The median CPU and wall times of one call of `fn`, in milliseconds. */
function time(fn) {
  let n = 1;
  for (;;) {
    const t0 = cpuNow();
    for (let i = 0; i < n; i++) fn();
    const dt = cpuNow() - t0;
    if (dt >= 200 || n >= 1 << 20) break;
    n = Math.max(n * 2, Math.ceil((n * 220) / Math.max(dt, 1)));
  }
  const cpu = [];
  const wall = [];
  for (let s = 0; s < SAMPLES; s++) {
    const c0 = cpuNow();
    const w0 = performance.now();
    for (let i = 0; i < n; i++) fn();
    wall.push((performance.now() - w0) / n);
    cpu.push((cpuNow() - c0) / n);
  }
  return { cpu: median(cpu), wall: median(wall) };
}

const ms = (x) => (x >= 1 ? `${x.toFixed(2)} ms` : `${(x * 1000).toFixed(1)} µs`);
const row = (what, t, note = "") => {
  console.log(
    `${what.padEnd(52)} CPU ${ms(t.cpu).padStart(10)}  wall ${ms(t.wall).padStart(10)}  ${note}`,
  );
};
const ratio = (a, b) => (a.cpu / b.cpu).toFixed(2);

// ---- The module ----

const wasm = readFileSync(new URL("./qor.wasm", import.meta.url));
console.log(
  `qor.wasm: ${wasm.length} bytes, ${gzipSync(wasm, { level: 9 }).length} gzipped (level 9)`,
);
// The first load of a process: V8 keeps the code of a module it compiled, so only a fresh process
// shows what a page or a program pays once. Wall time, from the bytes in memory, and from the file.
function firstLoad(source) {
  const script = `
    import { readFileSync } from "node:fs";
    import { load } from ${JSON.stringify(new URL("./qor.js", import.meta.url).href)};
    const bytes = readFileSync(new URL("./qor.wasm", ${JSON.stringify(import.meta.url)}));
    const t0 = performance.now();
    await load(${source});
    console.log(performance.now() - t0);`;
  const wall = [];
  for (let s = 0; s < SAMPLES; s++) {
    wall.push(Number(execFileSync(process.execPath, ["--input-type=module", "-e", script])));
  }
  return median(wall);
}
console.log(`first load({ wasm: bytes }) of a process: ${ms(firstLoad("{ wasm: bytes }"))} wall`);
console.log(`first load() of a process (reads qor.wasm): ${ms(firstLoad(""))} wall`);

const qor = await load();

// ---- Certificates ----

const position = { chainId: new Uint8Array(32).fill(0xc1), height: 72623859790382856n, round: 7 };
const message = qor.voteMessage(position);
const N = 100;
const sks = Array.from({ length: N }, (_, i) =>
  qor.secretKeyFromSeed(new Uint8Array(32).fill(i + 1)),
);
const pks = sks.map((sk) => qor.publicKeyFromSecretKey(sk));
const sigs = sks.map((sk) => qor.sign(sk, message));
const nodes = Array.from({ length: N }, (_, i) =>
  Uint8Array.of(...new Uint8Array(18), i >> 8, (i & 255) + 1),
);
const table = qor.KeyTable.fromCompressed(nodes.map((n, i) => [n, pks[i]]));

const certTimes = {};
for (const votes of [1, 16, 100]) {
  const cert = new qor.QuorumCert({ tier: Finality.ORRIN, threshold: votes, position });
  for (let i = 0; i < votes; i++) cert.addVote(nodes[i], true, sigs[i]);
  const policy = { epochHeight: 0n, requiredThreshold: votes, acceptedTier: Finality.ORRIN };
  cert.verifyForPolicy(table, policy);
  certTimes[votes] = time(() => cert.verifyForPolicy(table, policy));
  row(`QuorumCert.verifyForPolicy, ${votes} votes`, certTimes[votes]);
  cert.free();
}

// ---- 100 checks ----

const singles = time(() => {
  for (let i = 0; i < N; i++)
    if (!qor.verify(pks[i], sigs[i], message)) throw new Error("qor: refused");
});
row("100 checks: qor.verify each", singles);
const batch = time(() => {
  if (qor.batchVerify(message, pks, sigs) !== N) throw new Error("qor: refused");
});
row("100 checks: qor.batchVerify, one batch", batch);

// Each library takes the bytes of the key and the signature, decodes them with its checks (on the
// curve, in the subgroup) and verifies, as the package does: the same work for the same verdict.
const { bls12_381 } = await import("@noble/curves/bls12-381.js");
{
  // The basic scheme with public keys in G1: noble's "long signatures", with the ciphersuite's tag.
  const bls = bls12_381.longSignatures;
  const DST = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_NUL_";
  const check = () => {
    for (let i = 0; i < N; i++) {
      const pk = bls12_381.G1.Point.fromBytes(pks[i]);
      if (!bls.verify(bls.Signature.fromBytes(sigs[i]), bls.hash(message, DST), pk))
        throw new Error("noble: refused");
    }
  };
  check();
  const noble = time(check);
  row(
    "100 checks: @noble/curves verify each",
    noble,
    `${ratio(noble, batch)}x the batch, ${ratio(noble, singles)}x qor.verify each`,
  );
}

{
  const blsEth = (await import("bls-eth-wasm")).default;
  await blsEth.init(blsEth.BLS12_381);
  blsEth.setDstG2("BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_NUL_");
  blsEth.verifyPublicKeyOrder(true);
  blsEth.verifySignatureOrder(true);
  const check = () => {
    for (let i = 0; i < N; i++) {
      const pk = new blsEth.PublicKey();
      pk.deserialize(pks[i]);
      const sig = new blsEth.Signature();
      sig.deserialize(sigs[i]);
      if (!pk.verify(sig, message)) throw new Error("bls-eth-wasm: refused");
    }
  };
  check();
  const eth = time(check);
  row(
    "100 checks: bls-eth-wasm verify each",
    eth,
    `${ratio(eth, batch)}x the batch, ${ratio(eth, singles)}x qor.verify each`,
  );
}

// ---- Native ----

if (args["cpp-bench"]) {
  const filter = "^BM_Cpp/VerifyForPolicy/100$|^BM_VerifyOnContext/(1|16)/1/";
  const out = execFileSync(args["cpp-bench"], [
    `--benchmark_filter=${filter}`,
    "--benchmark_format=json",
    `--benchmark_repetitions=${SAMPLES}`,
    "--benchmark_report_aggregates_only=true",
  ]);
  const results = JSON.parse(out.toString()).benchmarks.filter(
    (b) => b.aggregate_name === "median",
  );
  for (const b of results) {
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit];
    const t = { cpu: b.cpu_time * scale, wall: b.real_time * scale };
    const votes = Number(/\/(\d+)/.exec(b.run_name)[1]);
    row(`native ${b.run_name}`, t, `the package: ${ratio(certTimes[votes], t)}x native`);
  }
}
table.free();
