// The inspector in headless Chromium, loaded from file:// as a user opens it: corpus rows are
// typed into its fields and its verdicts read back and compared with the rows; the keyboard
// alone reaches and walks the byte map; each view is photographed at a laptop's and a phone's
// width into build/artifacts/web/. Then the package's shared corpus checks run in the same
// browser over every row of the core files and the extended suite.
//
// Needs dist/ (node build.mjs) and the vectors: PELLAR_VECTORS (a folder holding core/ and
// extended/) or the pellar program PELLAR (default: build/default/pellar).

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { after, before, test } from "node:test";
import puppeteer from "puppeteer-core";
import { parseVectors } from "../../bindings/js/test/corpus.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const artifacts = join(root, "build/artifacts/web");

const DESKTOP = { width: 1280, height: 900 };
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// cert_verify.json's verdict words, by the sentinel each names.
const WORDS = {
  ErrQCVersion: "version",
  ErrQCType: "role",
  ErrQCUnknownTier: "tier",
  ErrQCThresholdZero: "threshold_zero",
  ErrQCNoVotes: "no_votes",
  ErrQCNotStrictlyIncreasing: "order",
  ErrQCVoteNotAccept: "not_accept",
  ErrQCSigInvalid: "signature",
  ErrQCBelowThreshold: "below_threshold",
};

let dir;
let browser;
let page;
const cleanups = [];
const pageErrors = [];

function vectorFolder() {
  if (process.env.PELLAR_VECTORS) return process.env.PELLAR_VECTORS;
  const pellar = process.env.PELLAR ?? join(root, "build/default/pellar");
  if (!existsSync(pellar)) throw new Error(`no pellar at ${pellar}: set PELLAR or PELLAR_VECTORS`);
  const out = mkdtempSync(join(tmpdir(), "qor-web-vectors-"));
  for (const suite of ["core", "extended"]) mkdirSync(join(out, suite));
  execFileSync(pellar, ["-out", join(out, "core")], { stdio: "ignore" });
  execFileSync(pellar, ["-suite", "extended", "-out", join(out, "extended")], { stdio: "ignore" });
  return out;
}

const text = (name) => readFileSync(join(dir, name), "utf8");
const rows = (name) => parseVectors(text(name));
const row = (name, rowName) => rows(name).find((r) => r.name === rowName);

before(async () => {
  const vectors = vectorFolder();
  dir = vectors;
  if (!process.env.PELLAR_VECTORS) cleanups.push(() => rmSync(vectors, { recursive: true, force: true }));
  mkdirSync(artifacts, { recursive: true });
  const profile = mkdtempSync(join(tmpdir(), "qor-web-chromium-"));
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  cleanups.push(() => rmSync(profile, { recursive: true, force: true }), () => browser.close());
  page = await browser.newPage();
  page.on("pageerror", (e) => pageErrors.push(e.message));
  // Offline means offline: any request beyond the page's own file fails the test.
  await page.setRequestInterception(true);
  const file = pathToFileURL(join(here, "../dist/index.html")).href;
  page.on("request", (r) => (r.url() === file || r.url().startsWith("data:") ? r.continue() : (pageErrors.push(`request ${r.url()}`), r.abort())));
  await page.setViewport(DESKTOP);
  await page.goto(file);
  await page.waitForFunction(() => document.body.dataset.ready, { timeout: 30000 });
  assert.equal(await page.evaluate(() => document.body.dataset.ready), "yes");
});

after(async () => {
  while (cleanups.length) await cleanups.pop()();
});

// ---- Driving the page ----

// Types `values` (by field id) into the page's fields.
async function fill(values) {
  await page.evaluate((vs) => {
    for (const [id, v] of Object.entries(vs)) document.getElementById(id).value = v;
  }, Object.fromEntries(Object.entries(values).map(([k, v]) => [k, String(v)])));
}

// Presses the form's button, as a click on it does (one round trip, not the mouse's several).
async function submit(form) {
  await page.$eval(`#${form} button[type=submit]`, (b) => b.click());
}

// What a view's verdict box says; with the decode view's, the fields its map marks as where the
// decoder stopped, the values of its field list and the bytes of its vote fields.
async function verdict(id) {
  return page.$eval(`#${id}`, (e) => ({
    outcome: e.dataset.outcome,
    sentinel: e.dataset.sentinel,
    text: e.querySelector("samp.text")?.textContent ?? "",
    badVote: Number(e.dataset.badVote ?? -1),
    marked: [...document.querySelectorAll("#verify-votes tr.bad")].map((tr) => Number(tr.dataset.vote)),
    field: e.dataset.field ?? "",
    stops: [...document.querySelectorAll("#decode-map .stop")].map((x) => x.dataset.name),
    fields: Object.fromEntries([...document.querySelectorAll("#decode-fields tbody tr")].map((tr) => [tr.dataset.name, tr.lastChild.textContent])),
    votes: [...document.querySelectorAll("#decode-map [data-name^='vote ']")]
      .filter((x) => /^vote \d/.test(x.dataset.name))
      .map((x) => x.textContent.replace(/ /g, ""))
      .join(""),
  }));
}

const tierOf = (wire) => {
  const t = parseInt(wire.slice(6, 8), 16);
  return t === 2 || t === 3 ? t : 2;
};

// Committees in both of the page's forms: a row's "nodes" and "pubkeys", or a member a line.
function committee(r, lines) {
  if (!lines) return JSON.stringify({ nodes: r.nodes, pubkeys: r.pubkeys });
  const n = r.nodes.length / 40;
  return Array.from({ length: n }, (_, i) => `${r.nodes.slice(i * 40, i * 40 + 40)} ${r.pubkeys.slice(i * 96, i * 96 + 96)}`).join("\n");
}

async function judge(r, { quorum = 1, tier = tierOf(r.wire), lines = false } = {}) {
  await fill({ wire: r.wire, committee: committee(r, lines), quorum, tier });
  await submit("verify-form");
  return verdict("verify-verdict");
}

// ---- The views ----

test("judges every cert_verify.json row as the corpus does, the first bad vote marked", async () => {
  // Where the certificate goes wrong, for the refusals that name a vote.
  const badVote = {
    "refuse/duplicate_voter": 2,
    "refuse/unsorted": 1,
    "refuse/not_accept": 1,
    "refuse/flipped_signature_byte": 2,
    "refuse/signature_of_another_vote": 3,
    "refuse/unknown_voter": 3,
    "refuse/vote_from_another_height": 1,
    "refuse/empty_signature": 0,
  };
  const all = rows("core/cert_verify.json");
  assert.equal(all.length, 20);
  for (const [i, r] of all.entries()) {
    const v = await judge(r, { lines: i % 2 === 1 });
    assert.equal(v.outcome === "ok" ? "ok" : WORDS[v.sentinel], r.expect, `${r.name}: ${v.text}`);
    assert.equal(v.badVote, badVote[r.name] ?? -1, r.name);
    assert.deepEqual(v.marked, r.name in badVote ? [badVote[r.name]] : [], r.name);
  }
});

test("every cert_policy.json row gets the library's exact verdict through the page", async () => {
  for (const r of rows("extended/cert_policy.json")) {
    const v = await judge(r, { quorum: r.required_threshold ?? 1, tier: r.accepted_tier ?? tierOf(r.wire) });
    if (r.ok) assert.equal(v.outcome, "ok", `${r.name}: ${v.text}`);
    else assert.deepEqual([v.sentinel, v.text], [r.sentinel, r.error], r.name);
  }
});

test("a committee the page cannot read is named, not judged", async () => {
  const r = row("core/cert_verify.json", "verify/ok_4");
  const cases = [
    ["{\"nodes\": \"00\"}", 'the committee has no "pubkeys" text'],
    [committee(r, true).replace(/\n.*$/, "\n0000 1111"), "line 4: the node ID is 2 bytes, not 20"],
    [`${r.nodes.slice(0, 40)} zz`, "line 1: hex: "],
  ];
  for (const [input, want] of cases) {
    await fill({ wire: r.wire, committee: input });
    await submit("verify-form");
    const v = await verdict("verify-verdict");
    assert.equal(v.outcome, "input", input);
    assert.ok(v.text.startsWith(want), `${v.text} should start with ${want}`);
  }
});

test("decodes every cert_decode.json row: its fields, or the decoder's refusal where it stops", async () => {
  // The field the decoder's stop mark lands on, by refusal.
  const stopsAt = {
    ErrQCHeaderTruncated: /^end of input$/,
    ErrQCVoteTruncated: /^(vote \d+ NodeID|end of input)$/,
    ErrQCAcceptByte: /^vote \d+ accept$/,
    ErrQCSignatureLength: /^vote \d+ signature length$/,
    ErrQCTrailingBytes: /^bytes after the last vote$/,
  };
  let refused = 0;
  for (const r of rows("extended/cert_decode.json").filter((x) => x.op === "unmarshal_binary")) {
    await fill({ wire: r.wire });
    await submit("decode-form");
    const v = await verdict("decode-verdict");
    const stops = v.stops;
    if (r.error !== undefined) {
      refused++;
      assert.deepEqual([v.sentinel, v.text], [r.sentinel, r.error], r.name);
      assert.equal(stops.length, 1, r.name);
      assert.match(stops[0], stopsAt[r.sentinel], r.name);
      continue;
    }
    assert.equal(v.outcome, "ok", r.name);
    assert.deepEqual(stops, [], r.name);
    const f = v.fields;
    assert.equal(f["Version"], String(r.version), r.name);
    assert.equal(f["Tier"].split(" ")[0], String(r.tier), r.name);
    assert.equal(f["Position.Height"], String(r.height), r.name);
    assert.equal(f["Position.CanonicalID"], r.canonical_id, r.name);
    assert.equal(f["vote count"], String(r.vote_count), r.name);
    assert.equal(v.votes, r.votes, r.name);
  }
  assert.ok(refused > 10);
});

test("lays out each vote position's 226-byte message, accept and reject forms", async () => {
  const all = [...rows("core/vote_message.json"), ...rows("extended/vote_message_forms.json").filter((r) => r.op === "vote_message")];
  for (const r of all) {
    // As the files write it: the height a bare integer, however large.
    await fill({ position: JSON.stringify(r).replace(/"height":"(\d+)"/, '"height":$1') });
    await submit("message-form");
    const got = await page.$eval("#message-verdict", (e) => ({
      message: e.querySelector("samp.message")?.textContent,
      check: e.querySelector("[data-check]")?.dataset.check,
    }));
    assert.deepEqual(got, { message: r.message, check: "match" }, r.name);
    const fields = await page.$$eval("#message-fields tbody tr", (trs) => trs.map((tr) => tr.dataset.name));
    assert.equal(fields.length, 12, r.name);
  }
  // The position of view 1's certificate, taken over as the files write a position.
  const POSITION = ["chain_id", "height", "round", "block_id", "parent_id", "canonical_id", "parent_canonical_id", "execution_state_root", "payload_root", "validator_set_root"];
  for (const r of rows("extended/cert_decode.json").filter((x) => x.op === "unmarshal_binary" && x.error === undefined)) {
    await fill({ wire: r.wire });
    await page.$eval("#position-from-cert", (b) => b.click());
    const taken = parseVectors(await page.$eval("#position", (e) => e.value));
    assert.deepEqual(taken, Object.fromEntries(POSITION.map((k) => [k, r[k]])), r.name);
    assert.equal((await verdict("message-verdict")).outcome, "ok", r.name);
  }
});

test("names the first field where two encodings differ", async () => {
  const wire = (name) => row("core/cert_verify.json", name).wire;
  const cases = [
    ["refuse/version", "refuse/role", "Version"],
    ["refuse/threshold_zero", "refuse/below_threshold", "Threshold"],
    ["refuse/no_votes", "refuse/unsorted", "vote count"],
    ["refuse/unsorted", "refuse/flipped_signature_byte", "vote 0 NodeID"],
    ["refuse/not_accept", "refuse/unknown_voter", "vote 1 accept"],
    ["refuse/flipped_signature_byte", "refuse/signature_of_another_vote", "vote 2 signature"],
    ["refuse/empty_signature", "refuse/unknown_voter", "vote 0 signature length"],
  ];
  for (const [a, b, field] of cases) {
    await fill({ "wire-a": wire(a), "wire-b": wire(b) });
    await submit("compare-form");
    assert.deepEqual(await verdict("compare-verdict").then((v) => [v.outcome, v.field]), ["diff", field], `${a} / ${b}`);
  }
  // One a prefix of the other; then the same bytes.
  const w = wire("refuse/unknown_voter");
  await fill({ "wire-a": w, "wire-b": w.slice(0, 2 * 500) });
  await submit("compare-form");
  const cut = await verdict("compare-verdict");
  assert.equal(cut.field, "vote 1 signature");
  assert.match(await page.$eval("#compare-verdict", (e) => e.textContent), /B ends at byte 500/);
  await fill({ "wire-b": w });
  await submit("compare-form");
  assert.equal((await verdict("compare-verdict")).outcome, "ok");
});

test("the keyboard alone reaches the byte map and walks its fields", async () => {
  await fill({ wire: row("core/cert_verify.json", "refuse/unsorted").wire });
  await page.focus("#wire");
  await page.keyboard.press("Tab"); // the Decode button
  await page.keyboard.press("Enter");
  await page.keyboard.press("Tab"); // into the map, at its first field
  const focused = () =>
    page.evaluate(() => ({
      name: document.activeElement.dataset.name,
      detail: document.querySelector("#decode-detail").textContent,
      outline: getComputedStyle(document.activeElement).outlineStyle,
    }));
  let f = await focused();
  assert.equal(f.name, "Version");
  assert.notEqual(f.outline, "none");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  f = await focused();
  assert.equal(f.name, "Tier");
  assert.match(f.detail, /Offset3Length1 byteValue3 \(orrin\)/);
  await page.keyboard.press("End");
  f = await focused();
  assert.equal(f.name, "vote 3 signature");
  assert.match(f.detail, /Offset668Length96 bytes/);
  await page.keyboard.press("Home");
  assert.equal((await focused()).name, "Version");
  await page.keyboard.press("Tab"); // the map is one tab stop: Tab leaves it
  assert.equal(await page.evaluate(() => document.activeElement.closest("#decode-map")), null);
});

test("photographs each view at a laptop's and a phone's width", async () => {
  const verify = row("core/cert_verify.json", "refuse/unsorted");
  const views = [
    ["decode", async () => {
      await fill({ wire: row("extended/cert_decode.json", "unmarshal_binary/refuse_accept_byte_2").wire });
      await submit("decode-form");
    }],
    ["verify", async () => {
      await judge(verify, { tier: 3, quorum: 3, lines: true });
    }],
    ["message", async () => {
      await fill({ position: text("core/vote_message.json").match(/\{[^}]*\}/)[0] });
      await submit("message-form");
    }],
    ["compare", async () => {
      await fill({ "wire-a": row("core/cert_verify.json", "refuse/not_accept").wire, "wire-b": row("core/cert_verify.json", "refuse/unknown_voter").wire });
      await submit("compare-form");
    }],
  ];
  await page.evaluate(() => document.activeElement?.blur());
  for (const [width, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
    await page.setViewport(viewport);
    for (const [view, show] of views) {
      await show();
      const section = await page.$(`#${view}`);
      await section.screenshot({ path: join(artifacts, `${view}-${width}.png`) });
    }
    // No view is wider than the screen.
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${width}: the page is ${overflow}px wider than the screen`);
  }
  await page.setViewport(DESKTOP);
});

test("the package's corpus checks pass in Chromium over every core and extended row", async () => {
  const texts = {};
  for (const suite of ["core", "extended"]) {
    for (const name of readdirSync(join(dir, suite)).filter((n) => n.endsWith(".json"))) texts[`${suite}/${name}`] = text(`${suite}/${name}`);
  }
  const blank = await browser.newPage();
  try {
    await blank.addScriptTag({ content: readFileSync(join(here, "../dist/corpus.js"), "utf8"), type: "module" });
    await blank.waitForFunction(() => typeof globalThis.checkCorpus === "function");
    const failures = await blank.evaluate((t) => globalThis.checkCorpus(t), texts);
    assert.deepEqual(failures, []);
  } finally {
    await blank.close();
  }
});

test("the page threw nothing and asked the network for nothing", () => {
  assert.deepEqual(pageErrors, []);
});
