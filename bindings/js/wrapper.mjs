#!/usr/bin/env node
// A pellar-diff wrapper over the qor package: every operation, answered through its public API.
//
//   pellar-diff -wrapper 'node bindings/js/wrapper.mjs'
//
// The protocol is docs/diff.md: one JSON request a line on standard input, one reply a line on
// standard output, in order, each with its request's id. The operations are operations.mjs.

import { createInterface } from "node:readline";
import { load } from "./qor.js";
import { OPERATIONS, WIDE_OUTPUTS, run } from "./operations.mjs";

const qor = await load();

function reply(request) {
  if (request.op === "operations") return { id: request.id, ops: Object.keys(OPERATIONS).sort() };
  const answer = run(qor, request.op, request.in);
  if ("error" in answer) return { id: request.id, ...answer };
  const out = {};
  for (const [k, v] of Object.entries(answer)) {
    out[k] = WIDE_OUTPUTS.has(k) ? String(v) : v;
  }
  return { id: request.id, out };
}

for await (const line of createInterface({ input: process.stdin, crlfDelay: Infinity })) {
  process.stdout.write(JSON.stringify(reply(JSON.parse(line))) + "\n");
}
