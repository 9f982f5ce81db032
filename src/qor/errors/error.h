// The one error model of the engine.
//
// A Sentinel is a process-wide constant with a fixed text, recognised by identity (its address).
// Declare each in its module's header as `QOR_EXPORT extern const errors::Sentinel ErrX;` and
// define it once, `constexpr errors::Sentinel ErrX{"module: text"};`, in the module's source, so
// that the whole process, across shared objects, sees the same object (qor/common/export.h).
//
// An Error is a value: a text, and the errors it wraps. A bare sentinel is an Error; Errorf builds
// a new error from a format whose "%w" verbs print and wrap their arguments. `err.Is(ErrX)` asks
// whether err is ErrX or wraps it, directly or through any wrapping error. Callers classify
// failures only that way, never by parsing texts.
//
// Copying an Error is cheap (a pointer and a shared reference count) and moving one is copying
// it: a moved-from Error is unchanged, its Text() and Is() answer as before.
//
// Operations that can fail return Result<T> (std::expected<T, Error>); Status is Result<void>.
// Both are [[nodiscard]] where returned: a failure is handled or passed on, never dropped.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qor/common/export.h"

namespace qor::errors {

class Sentinel {
 public:
  explicit constexpr Sentinel(std::string_view text) : text_(text) {}
  Sentinel(const Sentinel&) = delete;
  Sentinel& operator=(const Sentinel&) = delete;

  constexpr std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
};

class QOR_EXPORT Error {
 public:
  // A bare sentinel. The error keeps its address, so a temporary sentinel, which would leave it
  // dangling, does not compile.
  Error(const Sentinel& sentinel) : sentinel_(&sentinel) {}  // NOLINT: implicit by design
  Error(const Sentinel&&) = delete;

  // An error with a fixed text that wraps nothing, recognised only by its text.
  static Error Plain(std::string text);

  // Declared so that no move operations are: a move copies, leaving the source as it was.
  Error(const Error&) = default;
  Error& operator=(const Error&) = default;

  std::string_view Text() const;

  // True when this error is `sentinel` or wraps it, at any depth.
  bool Is(const Sentinel& sentinel) const;

 private:
  struct Wrapped {
    std::string text;
    std::vector<Error> wrapped;
  };
  explicit Error(std::shared_ptr<const Wrapped> rep) : rep_(std::move(rep)) {}

  friend class Formatter;

  const Sentinel* sentinel_ = nullptr;
  std::shared_ptr<const Wrapped> rep_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

// The success value of a Status.
[[nodiscard]] inline Status Ok() { return {}; }

// One argument of Errorf. Verbs and the arguments they take:
//   %w  an Error or Sentinel: prints its text and wraps it
//   %v  an Error or Sentinel (its text), a text, or an integer (decimal)
//   %s  a text, or an Error or Sentinel (its text)
//   %d  an integer, in decimal
//   %q  a text, as a double-quoted string literal with escapes
//   %02x an integer, as at least two lower-case hexadecimal digits
//   %%  a literal percent sign
// A verb that meets an argument of the wrong kind, or no argument, prints "%!" and the verb.
class Arg {
 public:
  Arg(const Error& e) : kind_(Kind::kError), error_(&e) {}
  Arg(const Sentinel& s) : kind_(Kind::kSentinel), sentinel_(&s) {}
  Arg(const Sentinel&&) = delete;  // the error %w makes would keep its address
  Arg(std::string_view s) : kind_(Kind::kText), text_(s) {}
  Arg(const std::string& s) : kind_(Kind::kText), text_(s) {}
  Arg(const char* s) : kind_(Kind::kText), text_(s) {}
  template <std::signed_integral T>
  Arg(T v) : kind_(Kind::kSigned), signed_(v) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) Arg(T v) : kind_(Kind::kUnsigned), unsigned_(v) {}

 private:
  friend class Formatter;
  enum class Kind { kError, kSentinel, kText, kSigned, kUnsigned };
  Kind kind_;
  const Error* error_ = nullptr;
  const Sentinel* sentinel_ = nullptr;
  std::string_view text_;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
};

QOR_EXPORT Error ErrorfArgs(std::string_view format, const Arg* args, std::size_t count);

// A new error whose text is `format` filled with `args`; it wraps every %w argument. A sentinel
// argument must outlive the error, so a temporary one does not compile.
template <class... A>
requires((std::is_lvalue_reference_v<A> ||
          !std::same_as<std::remove_cvref_t<A>, Sentinel>)&&...) Error
    Errorf(std::string_view format, A&&... args) {
  const Arg list[] = {Arg(args)..., Arg("")};  // the trailing entry keeps the array non-empty
  return ErrorfArgs(format, list, sizeof...(A));
}

}  // namespace qor::errors
