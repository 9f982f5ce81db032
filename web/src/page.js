// The inspector's four views over one loaded qor instance. Every verdict and every refusal text
// comes from the library; the page only reads the user's input and lays bytes out (layout.js).

import { QorError } from "../../bindings/js/qor.js";
import {
  certificateFields,
  fieldAt,
  firstDifference,
  hex,
  messageFields,
  tierName,
  valueOf,
} from "./layout.js";

const VOTE_SENTINELS = new Set(["ErrQCNotStrictlyIncreasing", "ErrQCVoteNotAccept", "ErrQCSigInvalid"]);
const POSITION_KEYS = [
  ["chain_id", "chainId"],
  ["height", "height"],
  ["round", "round"],
  ["block_id", "blockId"],
  ["parent_id", "parentId"],
  ["canonical_id", "canonicalId"],
  ["parent_canonical_id", "parentCanonicalId"],
  ["execution_state_root", "executionStateRoot"],
  ["payload_root", "payloadRoot"],
  ["validator_set_root", "validatorSetRoot"],
];

// A problem with what the user typed, found before the library is asked anything.
class InputError extends Error {}

export function start(qor, doc) {
  const $ = (id) => doc.getElementById(id);
  const el = (tag, props = {}, ...children) => {
    const e = doc.createElement(tag);
    for (const [k, v] of Object.entries(props)) {
      if (k === "class") e.className = v;
      else if (k.startsWith("data-") || k.startsWith("aria-") || k === "role") e.setAttribute(k, v);
      else e[k] = v;
    }
    e.append(...children);
    return e;
  };
  const nodeText = (b) => qor.nodeIdString(b);

  // ---- Reading input ----

  // The bytes of a hex text, spaces and line breaks and one pair of enclosing quotes ignored;
  // a refusal of the library's hex decoder (ErrInvalidHex) otherwise.
  function hexBytes(text) {
    let t = text.replace(/\s+/g, "");
    if (t.length >= 2 && t.startsWith('"') && t.endsWith('"')) t = t.slice(1, -1);
    return qor.hexDecode(t);
  }

  function sized(bytes, size, what) {
    if (bytes.length !== size) throw new InputError(`${what} is ${bytes.length} bytes, not ${size}`);
    return bytes;
  }

  // JSON with the 64-bit integers of a position kept exact: JSON.parse would round a height
  // above 2^53, so integer values of "height" and "round" are read as their digits.
  function parseJson(text, what) {
    try {
      return JSON.parse(text.replace(/("(?:height|round)"\s*:\s*)(-?\d+)/g, '$1"$2"'));
    } catch (e) {
      throw new InputError(`${what} is not JSON: ${e.message}`);
    }
  }

  function integer(value, what, bits) {
    if (typeof value !== "string" || !/^\d+$/.test(value)) {
      throw new InputError(`${what} must be a whole number, not ${JSON.stringify(value)}`);
    }
    const n = BigInt(value);
    if (n >= 1n << BigInt(bits)) throw new InputError(`${what} does not fit in ${bits} bits: ${value}`);
    return n;
  }

  function parseCommittee(text) {
    const t = text.trim();
    if (t === "") throw new InputError("the committee is empty");
    if (t.startsWith("{")) {
      const row = parseJson(t, "the committee");
      for (const key of ["nodes", "pubkeys"]) {
        if (typeof row[key] !== "string") throw new InputError(`the committee has no "${key}" text`);
      }
      const nodes = hexBytes(row.nodes);
      const keys = hexBytes(row.pubkeys);
      if (nodes.length % 20 !== 0) throw new InputError(`"nodes" is ${nodes.length} bytes, not a multiple of 20`);
      if (keys.length % 48 !== 0) throw new InputError(`"pubkeys" is ${keys.length} bytes, not a multiple of 48`);
      if (nodes.length / 20 !== keys.length / 48) {
        throw new InputError(`"nodes" holds ${nodes.length / 20} node IDs but "pubkeys" ${keys.length / 48} keys`);
      }
      return Array.from({ length: nodes.length / 20 }, (_, i) => [
        nodes.subarray(i * 20, i * 20 + 20),
        keys.subarray(i * 48, i * 48 + 48),
      ]);
    }
    const members = [];
    t.split("\n").forEach((line, i) => {
      if (line.trim() === "") return;
      const where = `line ${i + 1}`;
      const parts = line.trim().split(/[\s,;:]+/);
      if (parts.length !== 2) throw new InputError(`${where}: expected a node ID and a public key, found ${parts.length} items`);
      try {
        const node = parts[0].startsWith("NodeID-") ? qor.nodeIdFromString(parts[0]) : hexBytes(parts[0]);
        members.push([sized(node, 20, `${where}: the node ID`), sized(hexBytes(parts[1]), 48, `${where}: the public key`)]);
      } catch (e) {
        if (e instanceof QorError) throw new InputError(`${where}: ${e.message}`);
        throw e;
      }
    });
    return members;
  }

  function parsePosition(text) {
    const row = parseJson(text.trim(), "the position");
    if (row === null || typeof row !== "object" || Array.isArray(row)) throw new InputError("the position must be a JSON object");
    const position = {};
    for (const [key, name] of POSITION_KEYS) {
      if (!(key in row)) throw new InputError(`the position has no "${key}"`);
      if (key === "height") position.height = integer(row.height, '"height"', 64);
      else if (key === "round") position.round = Number(integer(row.round, '"round"', 32));
      else if (typeof row[key] !== "string") throw new InputError(`"${key}" must be a hex text`);
      else position[name] = sized(hexBytes(row[key]), 32, `"${key}"`);
    }
    return { position, accept: row.accept, message: row.message };
  }

  // ---- Showing results ----

  // Fills a verdict box: outcome "ok", "refused" (the library's refusal `error`) or "input".
  function verdict(box, outcome, headline, error, extra = []) {
    box.className = `verdict ${outcome}`;
    box.dataset.outcome = outcome;
    box.dataset.sentinel = error instanceof QorError ? error.sentinel : "";
    const parts = [el("strong", {}, headline)];
    if (error instanceof QorError) {
      parts.push(el("span", {}, error.sentinel ? el("code", {}, error.sentinel) : "a refusal that names no sentinel"));
    }
    if (error) parts.push(el("samp", { class: "text" }, error.message));
    box.replaceChildren(...parts, ...extra);
  }

  // Runs `fn`, turning input problems and library refusals into a verdict in `box`; true when
  // `fn` returned.
  function attempt(box, fn) {
    try {
      fn();
      return true;
    } catch (e) {
      if (e instanceof InputError) verdict(box, "input", "The input cannot be read", e);
      else if (e instanceof QorError) verdict(box, "refused", "Refused", e);
      else throw e;
      return false;
    }
  }

  function span(f) {
    return f.length === 1 ? `byte ${f.offset}` : `bytes ${f.offset} to ${f.offset + f.length - 1}`;
  }

  // Draws `fields` of `bytes` into the byte map `map`, each field one option of a listbox with
  // a roving tab stop, and its details in `detail` on hover and on focus. `stop` (an offset, or
  // -1) marks where the decoder stopped, `note` adds a line to a field's details.
  function drawMap(map, detail, bytes, fields, { stop = -1, stopText = "", note = () => "" } = {}) {
    const options = [];
    const describe = (f) => {
      const rows = [
        ["Field", f.name],
        ["Offset", String(f.offset)],
        ["Length", `${f.length} byte${f.length === 1 ? "" : "s"}${f.cut ? " (the input ends inside it)" : ""}`],
        ["Value", valueOf(f, bytes, nodeText)],
      ];
      const extra = note(f);
      if (extra) rows.push(["Note", extra]);
      if (f.stop) rows.push(["Decoder", `stops here: ${stopText}`]);
      detail.replaceChildren(el("dl", {}, ...rows.flatMap(([k, v]) => [el("dt", {}, k), el("dd", { class: k === "Value" ? "v" : "" }, v)])));
    };
    const describeEnd = () => detail.replaceChildren(el("p", {}, `The input ends at offset ${bytes.length}. The decoder stops here: ${stopText}`));
    let previous;
    for (const f of fields) {
      f.stop = stop >= f.offset && stop < f.offset + f.length;
      const alt = previous && previous.kind === f.kind && !previous.alt;
      f.alt = alt;
      previous = f;
      let text = "";
      for (let i = 0; i < f.length; i++) text += (i ? " " : "") + bytes[f.offset + i].toString(16).padStart(2, "0");
      const o = el("span", {
        class: `f k-${f.kind}${alt ? " alt" : ""}${f.cut ? " cut" : ""}${f.stop ? " stop" : ""}`,
        role: "option",
        "aria-selected": "false",
        "aria-label": `${f.name}, offset ${f.offset}, ${f.length} byte${f.length === 1 ? "" : "s"}`,
        "data-name": f.name,
      }, text);
      o.tabIndex = -1;
      o.addEventListener("mouseenter", () => describe(f));
      o.addEventListener("focus", () => describe(f));
      options.push(o);
    }
    if (stop >= 0 && stop >= bytes.length) {
      const end = el("span", { class: "f end stop", role: "option", "aria-selected": "false", "aria-label": `end of input at offset ${bytes.length}`, "data-name": "end of input" }, "◆ end of input");
      end.tabIndex = -1;
      end.addEventListener("mouseenter", describeEnd);
      end.addEventListener("focus", describeEnd);
      options.push(end);
    }
    let active = 0;
    const select = (i, focus) => {
      if (options.length === 0) return;
      options[active].tabIndex = -1;
      options[active].setAttribute("aria-selected", "false");
      active = Math.max(0, Math.min(options.length - 1, i));
      options[active].tabIndex = 0;
      options[active].setAttribute("aria-selected", "true");
      if (focus) options[active].focus();
    };
    map.replaceChildren(...options);
    map.onkeydown = (e) => {
      const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1, PageDown: 10, PageUp: -10 }[e.key];
      if (step !== undefined) select(active + step, true);
      else if (e.key === "Home") select(0, true);
      else if (e.key === "End") select(options.length - 1, true);
      else return;
      e.preventDefault();
    };
    map.onfocusin = (e) => {
      const i = options.indexOf(e.target);
      if (i >= 0 && i !== active) select(i, false);
    };
    map.onclick = (e) => {
      const i = options.indexOf(e.target);
      if (i >= 0) select(i, true);
    };
    const first = stop >= 0 ? Math.max(0, options.findIndex((o) => o.classList.contains("stop"))) : 0;
    select(first, false);
    if (options.length) {
      if (first < fields.length) describe(fields[first]);
      else describeEnd();
    } else {
      detail.replaceChildren();
    }
  }

  function drawFields(table, bytes, fields, note = () => "") {
    const head = el("tr", {}, el("th", {}, "Field"), el("th", {}, "Offset"), el("th", { class: "n2" }, "Length"), el("th", {}, "Value"));
    const rows = fields.map((f) => {
      const extra = note(f);
      return el("tr", { "data-name": f.name },
        el("td", { class: "n" }, el("span", { class: `swatch k-${f.kind}${f.alt ? " alt" : ""}`, "aria-hidden": "true" }), f.name),
        el("td", {}, String(f.offset)),
        el("td", { class: "n2" }, String(f.length)),
        el("td", { class: "v" }, valueOf(f, bytes, nodeText) + (extra ? ` — ${extra}` : "")));
    });
    table.replaceChildren(el("thead", {}, head), el("tbody", {}, ...rows));
  }

  // ---- 1. Decoding ----

  const state = { cert: null };

  function setCert(cert) {
    state.cert?.free();
    state.cert = cert;
  }

  // Decodes view 1's encoding and draws it. Returns the refusal, if any: of the hex reader
  // (stage "hex") or of the decoder (stage "decode").
  function decode() {
    const box = $("decode-verdict");
    setCert(null);
    $("decode-out").hidden = true;
    let bytes;
    try {
      bytes = hexBytes($("wire").value);
    } catch (e) {
      if (!(e instanceof QorError)) throw e;
      verdict(box, "refused", "The encoding is not hex", e);
      return { refusal: e, stage: "hex" };
    }
    const fields = certificateFields(bytes);
    let stop = -1;
    let refusal = null;
    try {
      setCert(qor.QuorumCert.unmarshalBinary(bytes));
      const h = state.cert.header;
      const n = state.cert.voteCount;
      verdict(box, "ok", "Decodes", null, [
        el("span", {}, `${bytes.length} bytes: version ${h.version}, type ${h.qcType}, tier ${h.tier} (${tierName(h.tier)}), threshold ${h.threshold}, ${n} vote${n === 1 ? "" : "s"}. The decoder checks the layout only; view 2 judges the certificate.`),
      ]);
    } catch (e) {
      if (!(e instanceof QorError)) throw e;
      refusal = e;
      // Each refusal of the decoder names the offset where it stopped.
      const m = /offset (\d+)/.exec(e.message);
      stop = m ? Number(m[1]) : bytes.length;
      verdict(box, "refused", "The decoder refuses it", e);
    }
    $("decode-out").hidden = false;
    drawMap($("decode-map"), $("decode-detail"), bytes, fields, { stop, stopText: refusal?.message ?? "" });
    drawFields($("decode-fields"), bytes, fields);
    return { refusal, stage: "decode" };
  }

  // ---- 2. Verdict ----

  function judge() {
    const box = $("verify-verdict");
    const votes = $("verify-votes");
    votes.hidden = true;
    const decoded = decode();
    if (decoded.refusal) {
      const what = decoded.stage === "hex" ? "the encoding is not hex" : "the certificate does not decode";
      return verdict(box, "refused", `Refused: ${what}`, decoded.refusal);
    }
    let members;
    let quorum;
    if (!attempt(box, () => {
      members = parseCommittee($("committee").value);
      quorum = Number(integer($("quorum").value.trim(), "the quorum", 32));
    })) return;
    const tier = Number($("tier").value);
    let table;
    try {
      table = qor.KeyTable.fromCompressed(members);
    } catch (e) {
      if (!(e instanceof QorError)) throw e;
      return verdict(box, "refused", "Refused: the committee's key table", e);
    }
    let refusal = null;
    try {
      state.cert.verifyForPolicy(table, { epochHeight: 0n, requiredThreshold: quorum, acceptedTier: tier });
    } catch (e) {
      if (!(e instanceof QorError)) throw e;
      refusal = e;
    } finally {
      table.free();
    }
    const bad = refusal && VOTE_SENTINELS.has(refusal.sentinel) ? Number(/: vote (\d+)/.exec(refusal.message)?.[1] ?? -1) : -1;
    if (refusal) {
      verdict(box, "refused", "Refused", refusal, bad >= 0 ? [el("span", {}, `The first bad vote, ${bad}, is marked below.`)] : []);
    } else {
      verdict(box, "ok", "Valid", null, [el("span", {}, `At least ${quorum} distinct accept votes of this committee at tier ${tierName(tier)}, every signature verified.`)]);
    }
    box.dataset.badVote = String(bad);
    const known = new Set(members.map(([node]) => hex(node)));
    const head = el("tr", {}, el("th", {}, "Vote"), el("th", {}, "Voter"), el("th", {}, "Member"), el("th", {}, "Accept"), el("th", { class: "n2" }, "Signature"));
    const rows = state.cert.votes.map((v, i) => {
      const sig = v.signature.length > 8 ? `${hex(v.signature.subarray(0, 8))}… (${v.signature.length} bytes)` : `${hex(v.signature)} (${v.signature.length} bytes)`;
      const row = el("tr", { "data-vote": String(i) },
        el("td", {}, i === bad ? `${i} ✗ first bad vote` : String(i)),
        el("td", { class: "v" }, nodeText(v.nodeId)),
        el("td", {}, known.has(hex(v.nodeId)) ? "yes" : "no"),
        el("td", {}, v.accept ? "yes" : "no"),
        el("td", { class: "v n2" }, sig));
      if (i === bad) row.className = "bad";
      return row;
    });
    votes.replaceChildren(el("caption", { class: "hint" }, "The certificate's votes, in the order held"), el("thead", {}, head), el("tbody", {}, ...rows));
    votes.hidden = false;
    return undefined;
  }

  // ---- 3. Vote message ----

  function layOut() {
    const box = $("message-verdict");
    $("message-out").hidden = true;
    let read;
    if (!attempt(box, () => (read = parsePosition($("position").value)))) return;
    if (typeof read.accept === "boolean") $("accept").checked = read.accept;
    const accept = $("accept").checked;
    const message = qor.voteMessage(read.position, accept);
    const fields = messageFields(message);
    const p = read.position;
    const zero = (id) => id.every((b) => b === 0);
    const note = (f) => {
      if (f.name === "canonical block ID") return zero(p.canonicalId) ? "BlockID: CanonicalID is empty" : "CanonicalID";
      if (f.name === "canonical parent ID") return zero(p.parentCanonicalId) ? "ParentID: ParentCanonicalID is empty" : "ParentCanonicalID";
      return "";
    };
    const extra = [el("span", {}, `The ${accept ? "accept" : "reject"} form, ${message.length} bytes: `), el("samp", { class: "message" }, hex(message))];
    if (typeof read.message === "string") {
      const want = read.message.toLowerCase();
      const got = hex(message);
      if (got === want) extra.push(el("span", { "data-check": "match" }, "It matches the row's \"message\"."));
      else {
        const at = firstDifference(got, want) >> 1;
        const f = fieldAt(fields, at);
        extra.push(el("span", { "data-check": "differs" }, `It differs from the row's "message" from byte ${at}${f ? ` (${f.name})` : ""}.`));
      }
    }
    verdict(box, "ok", "The canonical vote message", null, extra);
    $("message-out").hidden = false;
    drawMap($("message-map"), $("message-detail"), message, fields, { note });
    drawFields($("message-fields"), message, fields, note);
  }

  function positionFromCert() {
    const box = $("message-verdict");
    decode();
    if (!state.cert) return verdict(box, "input", "View 1 holds no certificate that decodes", null);
    const p = state.cert.header.position;
    const lines = POSITION_KEYS.map(([key, name]) => `  "${key}": ${key === "height" || key === "round" ? String(p[name]) : `"${hex(p[name])}"`}`);
    $("position").value = `{\n${lines.join(",\n")}\n}`;
    layOut();
    return undefined;
  }

  // ---- 4. Two encodings ----

  function compare() {
    const box = $("compare-verdict");
    const table = $("compare-fields");
    table.hidden = true;
    const read = (id, side) => {
      try {
        return hexBytes($(id).value);
      } catch (e) {
        if (!(e instanceof QorError)) throw e;
        verdict(box, "refused", `${side} is not hex`, e);
        return null;
      }
    };
    const a = read("wire-a", "A");
    const b = a && read("wire-b", "B");
    if (!b) return;
    const at = firstDifference(a, b);
    box.dataset.field = "";
    if (at < 0) {
      verdict(box, "ok", "A and B are the same", null, [el("span", {}, `${a.length} bytes, identical.`)]);
      return;
    }
    const fa = fieldAt(certificateFields(a), at);
    const fb = fieldAt(certificateFields(b), at);
    const f = fa ?? fb;
    box.dataset.field = f.name;
    const where = !fa ? `A ends at byte ${at}; B goes on` : !fb ? `B ends at byte ${at}; A goes on` : `They differ first at byte ${at}`;
    verdict(box, "diff", `First difference: ${f.name}`, null, [el("span", {}, `${where}, inside ${f.name} (${span(f)} of ${fa ? "A" : "B"}).`)]);
    const head = el("tr", {}, el("th", {}, ""), el("th", {}, "Field"), el("th", {}, "Offset"), el("th", { class: "n2" }, "Length"), el("th", {}, "Value"));
    const row = (name, bytes, fld) => el("tr", { "data-side": name },
      el("td", {}, name),
      el("td", { class: "n" }, fld ? fld.name : "(ended)"),
      el("td", {}, fld ? String(fld.offset) : String(bytes.length)),
      el("td", { class: "n2" }, fld ? String(fld.length) : "0"),
      el("td", { class: "v" }, fld ? valueOf(fld, bytes, nodeText) : ""));
    table.replaceChildren(el("thead", {}, head), el("tbody", {}, row("A", a, fa), row("B", b, fb)));
    table.hidden = false;
  }

  // ---- Wiring ----

  // Each view's action; a failure nobody expects (the module trapping, say) is shown in the
  // view's verdict box rather than lost in the console.
  const on = (target, event, box, fn) => target.addEventListener(event, (e) => {
    e.preventDefault();
    try {
      fn();
    } catch (error) {
      verdict($(box), "input", "Something failed that should not have", error);
      throw error;
    }
  });
  on($("decode-form"), "submit", "decode-verdict", decode);
  on($("verify-form"), "submit", "verify-verdict", judge);
  on($("message-form"), "submit", "message-verdict", layOut);
  on($("compare-form"), "submit", "compare-verdict", compare);
  on($("position-from-cert"), "click", "message-verdict", positionFromCert);
  $("version").textContent = `qor ${qor.version} (WebAssembly)`;
}
