// Every name the package gives at run time is declared in qor.d.ts: tsc checks code against the
// declarations alone, so a function the module has but qor.d.ts lacks would pass every type check
// and be invisible to TypeScript users.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { test } from "node:test";

import * as pkg from "../qor.js";

const declarations = await readFile(new URL("../qor.d.ts", import.meta.url), "utf8");

function declared(name) {
  const member = `^\\s*(readonly\\s+|static\\s+|get\\s+)*${name}\\??\\s*[(:<]`;
  const top = `^export\\s+(declare\\s+)?(class|const|function|type|interface|enum)\\s+${name}\\b`;
  return new RegExp(`${member}|${top}`, "m").test(declarations);
}

// The string-named properties of `obj` and of its prototypes below Object's and Function's.
function names(obj) {
  const out = new Set();
  for (let o = obj; o && o !== Object.prototype && o !== Function.prototype; ) {
    for (const name of Object.getOwnPropertyNames(o)) out.add(name);
    o = Object.getPrototypeOf(o);
  }
  for (const name of ["constructor", "length", "name", "prototype"]) out.delete(name);
  return [...out];
}

test("every export, member of the loaded module and member of its classes is in qor.d.ts", async () => {
  const qor = await pkg.load();
  const missing = [];
  for (const name of Object.keys(pkg)) if (!declared(name)) missing.push(name);
  for (const name of names(qor)) if (!declared(name)) missing.push(`qor.${name}`);
  for (const cls of ["QuorumCert", "KeyTable", "Context"]) {
    for (const name of names(qor[cls])) if (!declared(name)) missing.push(`${cls}.${name}`);
    for (const name of names(qor[cls].prototype)) {
      if (!declared(name)) missing.push(`${cls}.prototype.${name}`);
    }
  }
  assert.deepEqual(missing, []);
});
