// The strict JSON reader: any input is a document or one refusal (a syntax error or a limit, with
// its place); a document's values point at their own bytes; writing a document back and reading
// it again gives the same document; tighter limits never change what they let through.
#include "pellar/json_reader.h"

#include <string>

#include "check.h"
#include "pellar/json.h"

using pellar::Json;
using pellar::fuzz::Check;

namespace {

bool Same(const Json& a, const Json& b) {
  if (a.kind != b.kind || a.text != b.text || a.items.size() != b.items.size() ||
      a.members.size() != b.members.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.items.size(); ++i) {
    if (!Same(a.items[i], b.items[i])) return false;
  }
  for (std::size_t i = 0; i < a.members.size(); ++i) {
    if (a.members[i].key != b.members[i].key || !Same(a.members[i].value, b.members[i].value)) {
      return false;
    }
  }
  return true;
}

// `v` written compactly, texts escaped as the corpus writer escapes them.
void Write(const Json& v, std::string& out) {
  switch (v.kind) {
    case Json::Kind::kString:
      out += pellar::EncodeValue(v.text);
      return;
    case Json::Kind::kArray:
      out += '[';
      for (std::size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out += ',';
        Write(v.items[i], out);
      }
      out += ']';
      return;
    case Json::Kind::kObject:
      out += '{';
      for (std::size_t i = 0; i < v.members.size(); ++i) {
        if (i > 0) out += ',';
        out += pellar::EncodeValue(v.members[i].key) + ':';
        Write(v.members[i].value, out);
      }
      out += '}';
      return;
    default:
      out += v.text;  // null, true, false and numbers as written
  }
}

void CheckSpans(const Json& v, std::string_view input) {
  if (v.kind == Json::Kind::kString || v.kind == Json::Kind::kNumber) {
    Check(v.offset + v.size <= input.size(), "json: a value's bytes lie in the input");
    const std::string_view raw = input.substr(v.offset, v.size);
    Check(v.kind == Json::Kind::kNumber
              ? raw == v.text
              : raw.size() >= 2 && raw.front() == '"' && raw.back() == '"',
          "json: a number's bytes are its text, a string's are quoted");
  }
  for (const Json& item : v.items) CheckSpans(item, input);
  for (const Json::Member& m : v.members) {
    Check(m.offset + m.size <= input.size() && m.size >= 2 && input[m.offset] == '"',
          "json: a key's bytes lie in the input, quoted");
    CheckSpans(m.value, input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = pellar::fuzz::Text(data, size);
  const auto doc = pellar::ReadJson(input);
  const auto tight = pellar::ReadJson(input, {.max_depth = 4, .max_values = 64});
  if (!doc) {
    const bool invalid = doc.error().Is(pellar::ErrInvalidJson);
    Check(invalid != doc.error().Is(pellar::ErrJsonLimit), "json: a refusal wraps one sentinel");
    const std::string_view sentinel =
        invalid ? pellar::ErrInvalidJson.Text() : pellar::ErrJsonLimit.Text();
    Check(doc.error().Text().starts_with(std::string(sentinel) + ": line "),
          "json: a refusal names its place");
    Check(!tight, "json: tighter limits let nothing more through");
    if (tight.error().Is(pellar::ErrInvalidJson)) {
      Check(tight.error().Text() == doc.error().Text(),
            "json: a syntax error is the same at any limits");
    }
    return 0;
  }
  CheckSpans(*doc, input);
  if (tight) Check(Same(*tight, *doc), "json: tighter limits read the same document");
  std::string written;
  Write(*doc, written);
  const auto again = pellar::ReadJson(written);
  Check(again && Same(*again, *doc), "json: a document written back reads the same");
  return 0;
}
