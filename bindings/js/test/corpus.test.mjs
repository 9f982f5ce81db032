// Every row of the six core files and of the extended suite, through the package in Node. The
// vectors come from PELLAR_VECTORS (a folder holding core/ and extended/) or are written by the
// pellar program PELLAR (default: build/default/pellar) into a temporary folder.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, test } from "node:test";
import { load } from "../qor.js";
import { checkCorpus, parseVectors } from "./corpus.mjs";

function vectorFolder() {
  if (process.env.PELLAR_VECTORS) return process.env.PELLAR_VECTORS;
  const pellar =
    process.env.PELLAR ?? fileURLToPath(new URL("../../../build/default/pellar", import.meta.url));
  if (!existsSync(pellar)) {
    throw new Error(
      `no pellar at ${pellar}: set PELLAR to the pellar program or PELLAR_VECTORS to a folder of vectors`,
    );
  }
  const dir = mkdtempSync(join(tmpdir(), "qor-js-corpus-"));
  after(() => rmSync(dir, { recursive: true, force: true }));
  for (const suite of ["core", "extended"]) {
    mkdirSync(join(dir, suite));
    execFileSync(pellar, ["-suite", suite, "-out", join(dir, suite)], {
      stdio: ["ignore", "ignore", "inherit"],
    });
  }
  return dir;
}

test("every core and extended row agrees, refusals by text and sentinel", async () => {
  const dir = vectorFolder();
  const files = {};
  for (const suite of ["core", "extended"]) {
    for (const name of readdirSync(join(dir, suite))) {
      if (name.endsWith(".json"))
        files[`${suite}/${name}`] = parseVectors(readFileSync(join(dir, suite, name), "utf8"));
    }
  }
  const failures = checkCorpus(await load(), files);
  assert.equal(
    failures.length,
    0,
    `${failures.length} rows disagree; the first:\n${failures.slice(0, 20).join("\n")}`,
  );
});
