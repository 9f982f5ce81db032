// The boundary of the C interface: the error holder, and one call's way of leaving a status and
// a text in it. Every function of qor.h that can fail runs its body through Call::Run, so that no
// exception leaves the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "qor/errors/error.h"
#include "qor/qor.h"

struct qor_error {
  qor_status status = QOR_OK;
  std::string text;
  // The text instead, when storing `text` ran out of memory: a fixed one, which needs none.
  const char* fixed = nullptr;
};

namespace qor::capi {

// One call of the interface: its name, which begins the texts of bad arguments, and the holder
// (or null) its status and text go to. Each way out returns the status it stored.
class Call {
 public:
  Call(const char* function, qor_error* err) : function_(function), err_(err) {}

  qor_status Ok() noexcept { return Store(QOR_OK, "", ""); }

  // The library's refusal: the status of the first sentinel of the table that `error` is or
  // wraps (QOR_ERR_PLAIN for none), and its exact text.
  qor_status Refuse(const errors::Error& error) noexcept;

  // "<function>: <what>": a NULL pointer, a size that overflows, an unknown selector.
  qor_status BadArgument(std::string_view what) noexcept {
    return Store(QOR_ERR_BAD_ARGUMENT, function_, what);
  }

  // A result of `needed` bytes for a buffer of `capacity`.
  qor_status TooSmall(std::size_t needed, std::size_t capacity) noexcept;

  // Runs `body`, which leaves through one of the above; an exception becomes
  // QOR_ERR_OUT_OF_MEMORY (std::bad_alloc, or std::length_error: more items than a container can
  // hold) or QOR_ERR_INTERNAL with its what().
  template <class F>
  qor_status Run(F&& body) noexcept {
    try {
      return body();
    } catch (const std::bad_alloc&) {
      return Store(QOR_ERR_OUT_OF_MEMORY, "", "out of memory");
    } catch (const std::length_error&) {
      return Store(QOR_ERR_OUT_OF_MEMORY, "", "out of memory");
    } catch (const std::exception& e) {
      return Store(QOR_ERR_INTERNAL, "", e.what());
    } catch (...) {
      return Store(QOR_ERR_INTERNAL, "", "an exception of unknown type");
    }
  }

 private:
  // Stores `status` and the text "<prefix>: <text>" (`text` alone for an empty prefix).
  qor_status Store(qor_status status, std::string_view prefix, std::string_view text) noexcept;

  const char* function_;
  qor_error* err_;
};

// True when a pointer is NULL though `count` items are to be read from or written to it.
inline bool Missing(const void* p, std::size_t count = 1) { return p == nullptr && count != 0; }

// True when `count` items of `width` bytes cannot be one array: more than PTRDIFF_MAX bytes, the
// most any object may hold (so their byte length may also overflow a size_t).
inline bool Overflows(std::size_t count, std::size_t width) {
  return count > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / width;
}

// Stores 0 in *len unless `len` is null: what a call that stores a length leaves on a refusal.
inline void ClearLength(std::size_t* len) {
  if (len != nullptr) *len = 0;
}

// True when a length given as a uint64_t (a field of a pinned struct) fits in a size_t: always on
// a 64-bit target; on a 32-bit one, not above 2^32 - 1.
inline bool FitsSize(std::uint64_t n) { return static_cast<std::size_t>(n) == n; }

}  // namespace qor::capi
