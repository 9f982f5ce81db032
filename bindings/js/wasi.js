// The few WASI functions qor.wasm imports, served from the platform: the same code in Node and in
// browsers (no node:wasi). The library reads no files, arguments or environment; it asks for
// random bytes (the batch check's scalars) and may write a diagnostic to standard error.

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;
const ERRNO_INVAL = 28;

/** The exception that ends a call when the module asks to exit: the library never should. */
export class WasiExit extends Error {
  constructor(code) {
    super(`qor: the WebAssembly module exited with status ${code}`);
    this.code = code;
  }
}
WasiExit.prototype.name = "WasiExit";

/**
 * The import object's wasi_snapshot_preview1 namespace. `memory()` gives the instance's memory
 * (known only once instantiated); `crypto` is a Web Crypto object (getRandomValues).
 */
export function wasiImports(memory, crypto) {
  const bytes = (ptr, len) => new Uint8Array(memory().buffer, ptr, len);
  const view = () => new DataView(memory().buffer);
  const decoder = new TextDecoder();
  return {
    random_get(ptr, len) {
      // getRandomValues fills at most 65536 bytes a call.
      for (let at = 0; at < len; at += 65536) {
        crypto.getRandomValues(bytes(ptr + at, Math.min(65536, len - at)));
      }
      return ERRNO_SUCCESS;
    },
    fd_write(fd, iovs, iovsLen, nwritten) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const dv = view();
      let text = "";
      let total = 0;
      for (let i = 0; i < iovsLen; i++) {
        const ptr = dv.getUint32(iovs + 8 * i, true);
        const len = dv.getUint32(iovs + 8 * i + 4, true);
        text += decoder.decode(bytes(ptr, len), { stream: true });
        total += len;
      }
      text += decoder.decode();
      if (text !== "") console.error(text.replace(/\n$/, ""));
      view().setUint32(nwritten, total, true);
      return ERRNO_SUCCESS;
    },
    clock_time_get(id, precision, out) {
      // Realtime (0) from the wall clock, the others from the monotonic clock, in nanoseconds.
      const ns =
        id === 0
          ? BigInt(Date.now()) * 1000000n
          : BigInt(Math.round(performance.now() * 1e6));
      view().setBigUint64(out, ns, true);
      return ERRNO_SUCCESS;
    },
    environ_sizes_get(count, size) {
      const dv = view();
      dv.setUint32(count, 0, true);
      dv.setUint32(size, 0, true);
      return ERRNO_SUCCESS;
    },
    environ_get() {
      return ERRNO_SUCCESS;
    },
    fd_close() {
      return ERRNO_BADF;
    },
    fd_seek() {
      return ERRNO_BADF;
    },
    fd_fdstat_get() {
      return ERRNO_BADF;
    },
    proc_exit(code) {
      throw new WasiExit(code);
    },
    sched_yield() {
      return ERRNO_SUCCESS;
    },
    poll_oneoff() {
      return ERRNO_INVAL;
    },
  };
}
