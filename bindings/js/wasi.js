// The four WASI functions qor.wasm imports, served from the platform: the same code in Node and
// in browsers (no node:wasi). The library reads no file, argument, clock or environment; it asks
// for random bytes (the batch check's scalars) and writes to standard error only just before it
// traps, which the caller reads back with stderr().

const ERRNO_SUCCESS = 0;
const ERRNO_BADF = 8;

/**
 * The import object's wasi_snapshot_preview1 namespace, and what the module wrote to standard
 * error since the last call of stderr(). `memory()` gives the instance's memory (known only once
 * instantiated); `crypto` is a Web Crypto object.
 */
export function wasi(memory, crypto) {
  const decoder = new TextDecoder();
  let written = "";
  const imports = {
    random_get(ptr, len) {
      // getRandomValues fills at most 65536 bytes a call.
      for (let at = 0; at < len; at += 65536) {
        crypto.getRandomValues(
          new Uint8Array(memory().buffer, ptr + at, Math.min(65536, len - at)),
        );
      }
      return ERRNO_SUCCESS;
    },
    fd_write(fd, iovs, iovsLen, nwritten) {
      if (fd !== 1 && fd !== 2) return ERRNO_BADF;
      const dv = new DataView(memory().buffer);
      let total = 0;
      for (let i = 0; i < iovsLen; i++) {
        const ptr = dv.getUint32(iovs + 8 * i, true);
        const len = dv.getUint32(iovs + 8 * i + 4, true);
        written += decoder.decode(new Uint8Array(memory().buffer, ptr, len), { stream: true });
        total += len;
      }
      dv.setUint32(nwritten, total, true);
      return ERRNO_SUCCESS;
    },
    fd_seek() {
      return ERRNO_BADF;
    },
    fd_close() {
      return ERRNO_BADF;
    },
  };
  const stderr = () => {
    const text = written + decoder.decode();
    written = "";
    return text.trimEnd();
  };
  return { imports, stderr };
}
