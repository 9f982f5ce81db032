// Test support only (included by tests, never by the library): just enough JSON to read the
// corpus files back and the public vector suites. Objects, arrays, strings with simple escapes;
// numbers and literals (true, false, null) are kept as the text written.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qor::testing {

struct Json {
  std::string text;  // strings, and numbers and literals as written
  std::vector<Json> items;
  std::map<std::string, Json> members;

  const Json& operator[](const std::string& key) const {
    static const Json missing;
    const auto it = members.find(key);
    return it == members.end() ? missing : it->second;
  }
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view in) : in_(in) {}

  bool Read(Json& out) {
    if (!Value(out)) return false;
    Space();
    return pos_ == in_.size();
  }

 private:
  void Space() {
    while (pos_ < in_.size() &&
           std::string_view(" \t\r\n").find(in_[pos_]) != std::string_view::npos) {
      ++pos_;
    }
  }
  bool Eat(char c) {
    Space();
    if (pos_ < in_.size() && in_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (pos_ < in_.size() && in_[pos_] != '"') {
      char c = in_[pos_++];
      if (c == '\\') {
        if (pos_ >= in_.size()) return false;
        c = in_[pos_++];
        if (c == 'n')
          c = '\n';
        else if (c == 't')
          c = '\t';
        else if (c != '"' && c != '\\' && c != '/')
          return false;  // \u and the rest are not used
      }
      out.push_back(c);
    }
    return Eat('"');
  }
  bool Value(Json& out) {
    Space();
    if (pos_ >= in_.size()) return false;
    if (in_[pos_] == '"') return String(out.text);
    if (Eat('[')) {
      if (Eat(']')) return true;
      do {
        out.items.emplace_back();
        if (!Value(out.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (Eat('{')) {
      if (Eat('}')) return true;
      do {
        std::string key;
        if (!String(key) || !Eat(':') || !Value(out.members[key])) return false;
      } while (Eat(','));
      return Eat('}');
    }
    const std::size_t start = pos_;
    while (pos_ < in_.size() &&
           std::string_view(",]} \t\r\n").find(in_[pos_]) == std::string_view::npos) {
      ++pos_;
    }
    out.text = std::string(in_.substr(start, pos_ - start));
    return !out.text.empty();
  }

  std::string_view in_;
  std::size_t pos_ = 0;
};

}  // namespace qor::testing
