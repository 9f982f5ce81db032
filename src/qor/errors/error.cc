/*
 * Builds errors from a format and typed arguments, and answers what an error says and which
 * sentinels it is or wraps. An Error holds either a sentinel's address or a shared record of text
 * and wrapped errors; Text and Is test the sentinel first, because the record is null when there
 * is one. Format walks the format string once and lets Append print each verb and collect what it
 * wraps. The finished record is const, so copies can share it.
 */
#include "qor/errors/error.h"

#include <charconv>

#include "qor/text/quote.h"

namespace qor::errors {

Error Error::Plain(std::string text) {
  return Error(std::make_shared<const Wrapped>(Wrapped{std::move(text), {}}));
}

std::string_view Error::Text() const {
  return sentinel_ != nullptr ? sentinel_->Text() : std::string_view(rep_->text);
}

bool Error::Is(const Sentinel& sentinel) const {
  if (sentinel_ != nullptr) return sentinel_ == &sentinel;
  // The search goes depth first through the wrapped errors and stops at the first match.
  for (const Error& inner : rep_->wrapped) {
    if (inner.Is(sentinel)) return true;
  }
  return false;
}

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendDecimal(std::string& out, std::uint64_t magnitude, bool negative) {
  // A 64-bit value has at most 20 decimal digits, so to_chars cannot run out of room and ec needs
  // no check.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude);
  if (negative) out.push_back('-');
  out.append(buf, end);
}

}  // namespace

class Formatter {
 public:
  static Error Format(std::string_view format, const Arg* args, std::size_t count) {
    Error::Wrapped rep;
    std::string& out = rep.text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%') {
        out.push_back(format[i]);
        continue;
      }
      // A '%' at the very end gives an empty verb, since substr may start at the size; it prints
      // "%!" alone.
      std::string_view verb = format.substr(i + 1, 1);
      if (format.substr(i + 1, 3) == "02x") verb = format.substr(i + 1, 3);
      i += verb.size();
      if (verb == "%") {
        out.push_back('%');
        continue;
      }
      if (next >= count || !Append(out, rep.wrapped, verb, args[next])) {
        out += "%!";
        out += verb;
      }
      // A verb that fails still uses up its argument, so later ones stay aligned: "%d %s" with the
      // texts "a" and "b" gives "%!d b".
      ++next;
    }
    return Error(std::make_shared<const Error::Wrapped>(std::move(rep)));
  }

 private:
  static std::string_view TextOf(const Arg& a) {
    switch (a.kind_) {
      case Arg::Kind::kError:
        return a.error_->Text();
      case Arg::Kind::kSentinel:
        return a.sentinel_->Text();
      default:
        return a.text_;
    }
  }

  static bool Append(std::string& out, std::vector<Error>& wrapped, std::string_view verb,
                     const Arg& a) {
    const bool is_error = a.kind_ == Arg::Kind::kError || a.kind_ == Arg::Kind::kSentinel;
    const bool is_text = a.kind_ == Arg::Kind::kText;
    const bool is_int = a.kind_ == Arg::Kind::kSigned || a.kind_ == Arg::Kind::kUnsigned;
    if (verb == "w") {
      if (!is_error) return false;
      out += TextOf(a);
      // Copying an Error shares its record, so the argument itself need not outlive this call.
      wrapped.push_back(a.kind_ == Arg::Kind::kError ? *a.error_ : Error(*a.sentinel_));
      return true;
    }
    if ((verb == "s" || verb == "v") && (is_error || is_text)) {
      out += TextOf(a);
      return true;
    }
    if ((verb == "d" || verb == "v") && is_int) {
      if (a.kind_ == Arg::Kind::kSigned) {
        const bool negative = a.signed_ < 0;
        // Negating as unsigned keeps INT64_MIN defined: its magnitude, 2^63, does not fit a signed
        // 64-bit integer.
        const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(a.signed_)
                                                 : static_cast<std::uint64_t>(a.signed_);
        AppendDecimal(out, magnitude, negative);
      } else {
        AppendDecimal(out, a.unsigned_, false);
      }
      return true;
    }
    if (verb == "q" && is_text) {
      out += text::Quote(a.text_);
      return true;
    }
    if (verb == "02x" && is_int) {
      // Values that need more than two digits get them all, as printf does.
      std::uint64_t v =
          a.kind_ == Arg::Kind::kSigned ? static_cast<std::uint64_t>(a.signed_) : a.unsigned_;
      char buf[16];
      // Digits are stored lowest first and read out backwards: 0x1a3 is held as 3, a, 1. Zero
      // yields one digit and is padded to 00; -1 fills all 16 places with f.
      int n = 0;
      do {
        buf[n++] = kHexDigits[v & 0x0f];
        v >>= 4;
      } while (v != 0);
      if (n < 2) buf[n++] = '0';
      while (n > 0) out.push_back(buf[--n]);
      return true;
    }
    return false;
  }
};

Error ErrorfArgs(std::string_view format, const Arg* args, std::size_t count) {
  return Formatter::Format(format, args, count);
}

}  // namespace qor::errors
