// What the families of operations (ops_*.cc) are written with: the makers of keys, the reader of
// a well-formed request (Operation::Call has checked that every key is present and of its kind,
// so the readers need not), and the shapes of a body's answer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pellar/cases/ops.h"
#include "pellar/json.h"
#include "qor/common/bytes.h"
#include "qor/errors/error.h"
#include "qor/hex/hex.h"

namespace pellar::cases {

constexpr Key Hex(std::string_view name, std::size_t bytes = 0) {
  return {name, Kind::kHex, bytes};
}
constexpr Key List(std::string_view name, std::size_t width) {
  return {name, Kind::kHexList, width};
}
constexpr Key Of(std::string_view name, Kind kind) { return {name, kind, 0}; }

// The arrays one after the other: keys of several records, sentinels of several steps.
template <class T, std::size_t... N>
constexpr std::array<T, (N + ...)> Join(const std::array<T, N>&... parts) {
  std::array<T, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += N),
   ...);
  return out;
}

// The sentinels of an operation that refuses none.
inline constexpr std::span<const qor::errors::Sentinel* const> kNoSentinels;

// ErrMalformedCase "%w: REASON".
inline qor::errors::Error Malformed(std::string_view reason) {
  return qor::errors::Errorf("%w: %s", ErrMalformedCase, reason);
}

// The inputs of one request, checked against the operation's keys before any is read.
class In {
 public:
  explicit In(const Row& row) : row_(row) {}

  std::uint64_t U(std::string_view key) const {
    const Value& v = At(key);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<std::uint64_t>(*i);
    return std::get<std::uint64_t>(v);
  }
  std::int64_t I(std::string_view key) const {
    const Value& v = At(key);
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<std::int64_t>(*u);
    return std::get<std::int64_t>(v);
  }
  bool B(std::string_view key) const { return std::get<bool>(At(key)); }
  const Row& Inputs() const { return row_; }
  const std::string& T(std::string_view key) const { return std::get<std::string>(At(key)); }
  qor::Bytes H(std::string_view key) const { return *qor::hex::Decode(T(key)); }
  template <std::size_t N>
  std::array<std::uint8_t, N> Fixed(std::string_view key) const {
    const qor::Bytes b = H(key);
    std::array<std::uint8_t, N> out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
  }
  // The items of a kHexList, each `width` bytes.
  std::vector<qor::Bytes> Items(std::string_view key, std::size_t width) const {
    const qor::Bytes b = H(key);
    std::vector<qor::Bytes> out;
    for (std::size_t i = 0; i < b.size(); i += width) {
      out.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(i),
                       b.begin() + static_cast<std::ptrdiff_t>(i + width));
    }
    return out;
  }

 private:
  const Value& At(std::string_view key) const { return row_.find(std::string(key))->second; }
  const Row& row_;
};

// The output of an operation whose success is {"ok": true}, and that answer.
inline constexpr Key kOkOut[] = {Of("ok", Kind::kBool)};
inline Row OkRow() { return Row{{"ok", true}}; }

inline qor::errors::Result<Row> OkOr(const qor::errors::Status& s) {
  if (!s) return std::unexpected(s.error());
  return OkRow();
}

// `f` of the value of `r`, or its error.
template <class T, class F>
qor::errors::Result<Row> Then(qor::errors::Result<T> r, F f) {
  if (!r) return std::unexpected(r.error());
  return f(*r);
}

}  // namespace pellar::cases
