// The README shows example.mjs verbatim, and the example runs and prints what it says.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

const here = (name) => fileURLToPath(new URL(`../${name}`, import.meta.url));

test("the README's example is example.mjs, and it runs", () => {
  const readme = readFileSync(here("README.md"), "utf8");
  const block = /```js\n([\s\S]*?)```/.exec(readme);
  assert.ok(block, "the README has a js block");
  assert.equal(block[1], readFileSync(here("example.mjs"), "utf8"));
  const out = execFileSync(process.execPath, [here("example.mjs")], { encoding: "utf8" });
  assert.match(out, /^quorum 3: accepted\nquorum 4: too few votes: /);
});
