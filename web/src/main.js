// The page's entry: the WebAssembly module is part of this script (the build writes it in), so
// the page needs no fetch and works from file://.
import wasm from "qor-wasm";
import { load } from "../../bindings/js/qor.js";
import { start } from "./page.js";

const status = document.getElementById("loading");
try {
  const qor = await load({ wasm });
  start(qor, document);
  status.hidden = true;
  document.body.dataset.ready = "yes";
} catch (e) {
  status.textContent = `The library did not load: ${e.message}`;
  document.body.dataset.ready = "failed";
  throw e;
}
