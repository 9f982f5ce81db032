// Builds the inspector into one file, dist/index.html, that works offline from file://: the
// style, the page's code, the qor package and its WebAssembly module (base64) all inline.
// Also writes dist/corpus.js, the package's shared corpus checks bundled with the module, which
// the browser test runs in Chromium.
//
//   node build.mjs [path/to/qor.wasm]     (default: ../bindings/js/qor.wasm, which
//                                          ../bindings/js/prepare.sh makes)

import { build } from "esbuild";
import { mkdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const wasm = resolve(process.argv[2] ?? join(here, "../bindings/js/qor.wasm"));
if (!existsSync(wasm)) {
  console.error(`build.mjs: no WebAssembly module at ${wasm} (sh ../bindings/js/prepare.sh makes it)`);
  process.exit(2);
}
const dist = join(here, "dist");
mkdirSync(dist, { recursive: true });

const common = {
  bundle: true,
  format: "esm",
  target: "es2022",
  alias: { "qor-wasm": wasm },
  loader: { ".wasm": "binary" },
  // The package reaches Node's modules only by import() when the module is not given as bytes,
  // which the page never does.
  external: ["node:*"],
  legalComments: "none",
  write: false,
  logLevel: "warning",
};

async function bundle(options) {
  const out = await build({ ...common, ...options });
  const text = out.outputFiles[0].text;
  // The script is written inside <script> … </script>.
  if (/<\/script/i.test(text)) throw new Error("the bundle holds </script");
  return text;
}

const page = await bundle({ entryPoints: [join(here, "src/main.js")] });
const html = readFileSync(join(here, "src/index.html"), "utf8")
  .replace("/*STYLE*/", () => readFileSync(join(here, "src/style.css"), "utf8"))
  .replace("/*BUNDLE*/", () => page);
writeFileSync(join(dist, "index.html"), html);

const corpus = await bundle({
  stdin: {
    contents: [
      'import wasm from "qor-wasm";',
      'import { load } from "../bindings/js/qor.js";',
      'import { checkCorpus, parseVectors } from "../bindings/js/test/corpus.mjs";',
      "// texts: the vector files' texts, keyed core/NAME.json and extended/NAME.json.",
      "globalThis.checkCorpus = async (texts) => {",
      "  const files = Object.fromEntries(Object.entries(texts).map(([k, t]) => [k, parseVectors(t)]));",
      "  return checkCorpus(await load({ wasm }), files);",
      "};",
    ].join("\n"),
    resolveDir: here,
    sourcefile: "corpus-entry.js",
  },
});
writeFileSync(join(dist, "corpus.js"), corpus);
console.log(`dist/index.html: ${html.length} bytes; dist/corpus.js: ${corpus.length} bytes`);
