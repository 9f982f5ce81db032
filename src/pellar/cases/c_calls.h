// What the operations' bodies through the C interface (Operation::through_c) are written with:
// the error holder of a request's qor_ calls, how a call's status becomes the answer (a refusal
// in the library's words, or an error for a failure of the interface itself), and the shapes of
// results of fixed and variable length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "pellar/cases/ops.h"
#include "pellar/cases/request.h"
#include "qor/hex/hex.h"
#include "qor/qor.h"

namespace pellar::cases {

struct QorFree {
  void operator()(qor_error* p) const { qor_error_free(p); }
  void operator()(qor_cert* p) const { qor_cert_free(p); }
  void operator()(qor_key_table* p) const { qor_key_table_free(p); }
};
using CertPtr = std::unique_ptr<qor_cert, QorFree>;
using KeyTablePtr = std::unique_ptr<qor_key_table, QorFree>;

// The error holder of one request's calls, and how a call's status becomes the answer.
class Holder {
 public:
  Holder() : err_(qor_error_new()) {
    if (err_ == nullptr) throw std::bad_alloc();
  }
  qor_error* Get() const { return err_.get(); }

  // The refusal of the library, or an error for a failure of the interface itself.
  qor::errors::Result<Row> Refusal(qor_status status) const {
    std::size_t len = 0;
    const char* text = qor_error_text(err_.get(), &len);
    const char* name = qor_status_name(status);
    if (status < QOR_ERR_PLAIN || name == nullptr) {
      return std::unexpected(qor::errors::Error::Plain(
          "qor.h answered status " + std::to_string(status) + ": " + std::string(text, len)));
    }
    return Row{{std::string(kErrorKey), std::string(text, len)},
               {std::string(kSentinelKey), std::string(name)}};
  }

  // {"ok": true} for QOR_OK, else the refusal.
  qor::errors::Result<Row> Verdict(qor_status status) const {
    if (status != QOR_OK) return Refusal(status);
    return OkRow();
  }

 private:
  std::unique_ptr<qor_error, QorFree> err_;
};

template <std::size_t N>
std::string HexOf(const std::uint8_t (&b)[N]) {
  return qor::hex::Encode(qor::ByteView(b, N));
}

// The answer of one call that fills a fixed-size array, as the output `key`.
template <std::size_t N, class F>
qor::errors::Result<Row> FixedOut(std::string_view key, F call) {
  const Holder h;
  std::uint8_t out[N];
  const qor_status s = call(out, h.Get());
  if (s != QOR_OK) return h.Refusal(s);
  return Row{{std::string(key), HexOf(out)}};
}

// FixedOut of a call that reads one input, a byte string or a text: Call(data, size, out, err).
template <std::size_t N, auto Call, class Input>
qor::errors::Result<Row> FixedOf(const Input& input, std::string_view key) {
  return FixedOut<N>(key, [&](std::uint8_t* out, qor_error* err) {
    return Call(input.data(), input.size(), out, err);
  });
}

// The answer of one call whose result has a variable length, as the output `key`: the call is
// asked with no buffer to learn the length, then into one of that length. The result is a text
// when `text` is true; otherwise bytes, as hex.
template <class F>
qor::errors::Result<Row> BytesOut(std::string_view key, bool text, F call) {
  const Holder h;
  qor::Bytes out;
  std::size_t len = 0;
  qor_status s = call(nullptr, 0, &len, h.Get());
  if (s == QOR_ERR_BUFFER_TOO_SMALL) {
    out.resize(len);
    s = call(out.data(), out.size(), &len, h.Get());
    out.resize(len);
  }
  if (s != QOR_OK) return h.Refusal(s);
  if (text) return Row{{std::string(key), std::string(out.begin(), out.end())}};
  return Row{{std::string(key), qor::hex::Encode(out)}};
}

// BytesOut of a call that reads one input: Call(data, size, out, capacity, length, err).
template <auto Call, class Input>
qor::errors::Result<Row> BytesOf(const Input& input, std::string_view key) {
  return BytesOut(key, false,
                  [&](std::uint8_t* out, std::size_t cap, std::size_t* len, qor_error* err) {
                    return Call(input.data(), input.size(), out, cap, len, err);
                  });
}

}  // namespace pellar::cases
