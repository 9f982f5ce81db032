/*
 * Compares a directory of candidate JSON files with the rows generated for a suite and describes
 * the differences as findings. CheckDirectory passes GenerateSuite a callback that reads the
 * candidate of the same name and hands it to CompareFile. Byte-equal files yield nothing; for
 * others FileCheck parses the candidate, checks its written form, then pairs its rows with the
 * canonical ones and descends through keys and values to single bytes of hex. A fault in a
 * candidate's content becomes a finding, while a failure to read the directory or a file becomes
 * an error. The last functions turn findings into lines, a summary or JSON rows.
 */
#include "pellar/check/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "pellar/cases/operations_file.h"
#include "pellar/cases/ops.h"
#include "pellar/check/layout.h"
#include "pellar/json_reader.h"
#include "pellar/write.h"
#include "qor/hex/hex.h"
#include "qor/text/quote.h"

namespace pellar::check {

namespace {

using qor::text::Quote;
using Kind = Finding::Kind;

// Each kind's word, in the order of Finding::Kind.
constexpr std::string_view kKindNames[] = {"missing_file", "unexpected_file", "not_regular_file",
                                           "too_large",    "invalid_json",    "json_limit",
                                           "form",         "not_array",       "row_count",
                                           "missing_row",  "unexpected_row",  "row_order",
                                           "not_object",   "missing_key",     "unexpected_key",
                                           "repeated_key", "value",           "bytes",
                                           "more"};
// Fails the build when a kind is added without its word, as long as kMore stays last. It compares
// only the counts, so the order of the words must be kept by hand.
static_assert(std::size(kKindNames) == static_cast<std::size_t>(Kind::kMore) + 1);

// A value for a finding's text: a candidate's text quoted and cut short when long.
std::string Shown(std::string_view text, std::size_t max = 80) {
  // The limit counts bytes of the raw text; quotes and escapes added by Quote come on top.
  if (text.size() <= max) return Quote(text);
  return Quote(text.substr(0, max)) + "...";
}

// Containers are shown by the name of their kind only, and long numbers are cut at 40 characters,
// so a huge candidate value cannot swell a finding.
std::string Describe(const Json& v) {
  switch (v.kind) {
    case Json::Kind::kString:
      return Shown(v.text);
    case Json::Kind::kNumber:
      return v.text.size() <= 40 ? v.text : v.text.substr(0, 40) + "...";
    case Json::Kind::kNull:
    case Json::Kind::kBool:
      return v.text;
    default:
      return std::string(KindName(v.kind));
  }
}

// The exact value of a JSON number as canonical decimal digits ("0", "-5", "72623859790382856"),
// or nullopt when it is not an integer or is far beyond 64 bits.
std::optional<std::string> IntegerDigits(std::string_view number) {
  // Works on the decimal text, without floating point, so integers above 2^53 stay exact. The
  // number is held as digits times ten to the power of exponent: "1.50e1" gives digits "150" and
  // exponent -2 + 1 = -1, then loses its trailing zero to become "15" with exponent 0, hence "15".
  // "7.5" ends as "75" with exponent -1 and is no integer. The input must already be a valid JSON
  // number, since characters are not checked again.
  constexpr std::size_t kMaxDigits = 40;
  std::size_t i = 0;
  const bool negative = number.starts_with('-');
  if (negative) ++i;
  std::string digits;
  while (i < number.size() && number[i] >= '0' && number[i] <= '9') digits += number[i++];
  long long exponent = 0;
  if (i < number.size() && number[i] == '.') {
    for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
      digits += number[i];
      --exponent;
    }
  }
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool down = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) ++i;
    long long e = 0;
    // Capped at 2^20 on each step, so a long exponent cannot overflow; such a value is far beyond
    // kMaxDigits anyway.
    for (; i < number.size(); ++i) e = std::min<long long>(e * 10 + (number[i] - '0'), 1 << 20);
    exponent += down ? -e : e;
  }
  // For an all-zero number find_first_not_of returns npos, so the minimum erases the whole string.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  // Zero drops its sign and exponent here: "-0", "0.0" and "0e99" all give "0".
  if (digits.empty()) return "0";
  // Moving trailing zeros into the exponent lets "5.0" count as an integer: "50" with exponent -1
  // becomes "5" with exponent 0. The loop ends because the first digit is not zero.
  while (digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  // The sign of the exponent is tested first, since the cast of a negative one would wrap. The
  // size limit also bounds the zeros appended below.
  if (exponent < 0 || digits.size() + static_cast<std::size_t>(exponent) > kMaxDigits) {
    return std::nullopt;
  }
  return (negative ? "-" : "") + digits + std::string(static_cast<std::size_t>(exponent), '0');
}

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Checks one file once: Run gives its findings away at the end. The canonical rows and both texts
// are held by reference or view and must outlive the object.
class FileCheck {
 public:
  // `want` is the canonical file, EncodeRows(canonical), and differs from `in`.
  FileCheck(std::string_view file, const std::vector<Row>& canonical, std::string_view want,
            std::string_view in)
      : file_(file), canonical_(canonical), want_(want), in_(in) {}

  std::vector<Finding> Run() {
    const auto doc = ReadJson(in_);
    if (!doc) {
      // Without a parsed document there are no rows to compare, so this finding is the only one
      // for the file.
      Add(doc.error().Is(ErrJsonLimit) ? Kind::kJsonLimit : Kind::kInvalidJson,
          std::string(doc.error().Text()));
      return Done();
    }
    CheckLayout(*doc);
    Walk(*doc);
    ReportForms();
    Rows(*doc);
    // Must come last, because it relies on the other checks having found nothing.
    if (findings_.empty()) Unexplained();
    return Done();
  }

 private:
  // Callers go on to set fields through the returned reference, so one is handed out even past the
  // limit, where it refers to a scratch finding. The reference holds only until the next Add, as
  // the vector may move its elements.
  Finding& Add(Kind kind, std::string text) {
    if (findings_.size() >= kMaxFindingsPerFile) {
      ++unlisted_;
      overflow_ = {};
      return overflow_;  // counted, not kept
    }
    Finding& f = findings_.emplace_back();
    f.file = file_;
    f.kind = kind;
    f.text = std::move(text);
    return f;
  }

  std::vector<Finding> Done() {
    if (unlisted_ > 0) {
      // Appended directly rather than through Add, which would count it as unlisted too. A file
      // can thus give one finding more than kMaxFindingsPerFile.
      Finding& f = findings_.emplace_back();
      f.file = file_;
      f.kind = Kind::kMore;
      f.text = std::to_string(unlisted_) + " more findings not listed";
    }
    return std::move(findings_);
  }

  // The bytes differ, yet no check above names a difference: the file still fails, at the first
  // byte that differs.
  void Unexplained() {
    // If one text is a prefix of the other, d stops at the end of the shorter one.
    std::size_t d = 0;
    while (d < in_.size() && d < want_.size() && in_[d] == want_[d]) ++d;
    const JsonPlace at = PlaceOf(d);
    Finding& f = Add(Kind::kBytes, "bytes differ from the canonical file at " + Where(at));
    f.line = at.line;
    f.column = at.column;
    f.byte = d;
  }

  // Columns count bytes, not characters, so a two-byte UTF-8 character advances the column by two.
  JsonPlace PlaceOf(std::size_t offset) const {
    JsonPlace at;
    for (std::size_t i = 0; i < offset && i < in_.size(); ++i) {
      if (in_[i] == '\n') {
        ++at.line;
        at.column = 1;
      } else {
        ++at.column;
      }
    }
    return at;
  }

  static std::string Where(JsonPlace at) {
    return "line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
  }

  Finding& AddForm(JsonPlace at, std::string text) {
    Finding& f = Add(Kind::kForm, "form: " + Where(at) + ": " + std::move(text));
    f.line = at.line;
    f.column = at.column;
    return f;
  }

  // --- Form: the whitespace of the two-space indented layout --------------------------------

  // The candidate's own tokens in the canonical layout, stopped once it is longer than the
  // candidate (a difference is certain by then), so its size stays bounded.
  void Emit(std::string_view s) {
    if (layout_.size() <= in_.size()) layout_.append(s);
  }
  void Indent(std::size_t depth) {
    Emit("\n");
    for (std::size_t i = 0; i < depth; ++i) Emit("  ");
  }
  void Lay(const Json& v, std::size_t depth) {
    // Emit would drop the rest anyway; returning here also saves walking it.
    if (layout_.size() > in_.size()) return;
    if (v.kind == Json::Kind::kArray || v.kind == Json::Kind::kObject) {
      const bool array = v.kind == Json::Kind::kArray;
      const std::size_t n = array ? v.items.size() : v.members.size();
      Emit(array ? "[" : "{");
      for (std::size_t i = 0; i < n; ++i) {
        Indent(depth + 1);
        if (array) {
          Lay(v.items[i], depth + 1);
        } else {
          const Json::Member& m = v.members[i];
          // Keys and scalars are copied as the candidate spells them, so the layout can differ
          // from the input in whitespace only. Odd escapes and number spellings are left to Walk.
          Emit(in_.substr(m.offset, m.size));
          Emit(": ");
          Lay(m.value, depth + 1);
        }
        if (i + 1 < n) Emit(",");
      }
      // An empty container gets no inner line break and is laid out as [] or {}.
      if (n > 0) Indent(depth);
      Emit(array ? "]" : "}");
      return;
    }
    Emit(in_.substr(v.offset, v.size));
  }

  void CheckLayout(const Json& doc) {
    Lay(doc, 0);
    Emit("\n");
    // Equality proves that nothing was dropped: Emit discards text only once the layout is longer
    // than the input.
    if (layout_ == in_) return;
    // A lone missing line feed is singled out because an excerpt of whitespace would explain it
    // poorly.
    if (layout_.size() == in_.size() + 1 && layout_.starts_with(in_)) {
      Add(Kind::kForm, "form: missing final line feed");
      return;
    }
    std::size_t m = 0;
    while (m < in_.size() && m < layout_.size() && in_[m] == layout_[m]) ++m;
    // Both agree up to m; the difference lies in the whitespace run that contains m.
    // The location is the start of that run, or of its last line.
    std::size_t start = m;
    while (start > 0 && IsWhitespace(in_[start - 1]) && in_[start - 1] != '\n') --start;
    // Takes the whitespace from start in either text, at most 40 bytes, so that the finding shows
    // both runs side by side.
    const auto run = [&](std::string_view s) {
      std::size_t end = start;
      while (end < s.size() && IsWhitespace(s[end])) ++end;
      return s.substr(start, std::min<std::size_t>(end - start, 40));
    };
    AddForm(PlaceOf(start), "whitespace differs from the two-space indented layout: got " +
                                Quote(run(in_)) + ", want " + Quote(run(layout_)));
  }

  // --- Form: key order, escaping, integers ----------------------------------------------------

  struct FirstOf {
    // Keeps one kind of form fault: the number of places, and the place and text of the first.
    // Thousands of equal faults then make one finding instead of using up the file's limit.
    std::size_t count = 0;
    JsonPlace at;
    std::string text;
    template <class Describe>
    void Note(JsonPlace where, const Describe& describe) {
      // describe runs for the first place only, so later ones cost no text building.
      if (count++ == 0) {
        at = where;
        text = describe();
      }
    }
  };

  void Text(std::size_t offset, std::size_t size, const std::string& value, JsonPlace at) {
    const std::string_view raw = in_.substr(offset, size);
    // The decoded value is encoded again in canonical form and compared with the raw token, quotes
    // included, so any needless or differently written escape shows up even though the value is
    // right.
    const std::string want = EncodeValue(value);
    if (raw == want) return;
    escapes_.Note(at, [&] {
      // Cut at a character boundary: the finding's text stays UTF-8.
      const auto cut = [](std::string_view s) {
        if (s.size() <= 60) return std::string(s);
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to a byte that
        // starts one. If a three-byte character fills bytes 59 to 61, byte 60 is a continuation
        // and the cut falls at 59, leaving that character out.
        std::size_t n = 60;
        while ((static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        return std::string(s.substr(0, n)) + "...";
      };
      return "text written " + cut(raw) + ", which the corpus writes " + cut(want);
    });
  }

  void Walk(const Json& v) {
    switch (v.kind) {
      case Json::Kind::kString:
        Text(v.offset, v.size, v.text, v.at);
        break;
      case Json::Kind::kNumber:
        // Only integers have a canonical spelling to hold them to, so 1e2 is noted as 100, while
        // 7.5 gives no digits and is left to the value comparison.
        if (const auto digits = IntegerDigits(v.text); digits && *digits != v.text) {
          numbers_.Note(v.at, [&] { return "integer " + *digits + " written as " + Describe(v); });
        }
        break;
      case Json::Kind::kArray:
        for (const Json& item : v.items) Walk(item);
        break;
      case Json::Kind::kObject:
        for (std::size_t i = 0; i < v.members.size(); ++i) {
          const Json::Member& m = v.members[i];
          // Compares neighbours only, and strictly, so a key written twice in a row is not an
          // order fault; CompareRow reports repeats.
          if (i > 0 && m.key < v.members[i - 1].key) {
            order_.Note(m.at, [&] {
              return "key " + Shown(m.key, 40) + " follows " + Shown(v.members[i - 1].key, 40) +
                     "; keys go in ascending byte order";
            });
          }
          Text(m.offset, m.size, m.key, m.at);
          Walk(m.value);
        }
        break;
      default:
        break;
    }
  }

  void ReportForms() {
    // Each list gives at most one finding, placed at its first occurrence with the total in
    // brackets.
    for (const FirstOf* f : {&order_, &escapes_, &numbers_}) {
      if (f->count == 0) continue;
      std::string text = f->text;
      if (f->count > 1) text += " (" + std::to_string(f->count) + " places in all)";
      AddForm(f->at, std::move(text));
    }
  }

  // --- Rows and values --------------------------------------------------------------------------

  bool Named() const { return !canonical_.empty() && canonical_[0].contains("name"); }

  // Names are added only if the first canonical row has one; that row stands for the whole file.
  std::string Label(std::size_t row, std::string_view name) const {
    std::string label = "row " + std::to_string(row);
    if (Named()) label += " " + Shown(name, 60);
    return label;
  }

  static std::string NameOf(const Row& row) {
    const auto it = row.find("name");
    return it == row.end() ? "" : std::get<std::string>(it->second);
  }

  // The name goes both into the text, shortened, and into the finding's own field in full, for
  // readers of the JSON form.
  Finding& AddRow(Kind kind, std::size_t row, std::string_view name, std::string text) {
    Finding& f = Add(kind, Label(row, name) + ": " + std::move(text));
    f.row = row;
    if (Named()) f.name = std::string(name);
    return f;
  }

  void Rows(const Json& doc) {
    if (doc.kind != Json::Kind::kArray) {
      Add(Kind::kNotArray, "not an array of rows: got " + std::string(KindName(doc.kind)));
      return;
    }
    const std::vector<Json>& got = doc.items;
    const std::size_t n = canonical_.size();
    // A wrong count does not end the check: the rows that can be paired are still compared.
    if (got.size() != n) {
      Add(Kind::kRowCount,
          "rows: got " + std::to_string(got.size()) + ", want " + std::to_string(n));
    }
    // Rows pair by index; when the counts differ and rows have names, by name, so that one row
    // missing or added is reported as such and not as a difference in every row after it.
    std::vector<std::optional<std::size_t>> pair(n);
    // pair[i] is the candidate row that answers canonical row i, and used marks candidate rows
    // already taken. Canonical rows without a pair are reported as missing, candidate rows left
    // unused as unexpected.
    std::vector<bool> used(got.size());
    if (got.size() == n || !Named()) {
      for (std::size_t i = 0; i < std::min(n, got.size()); ++i) pair[i] = i, used[i] = true;
    } else {
      // Takes the first unused row of the wanted name, so equal names pair up in file order. With
      // canonical rows A, B, C and a file holding A, C, the pairs are A to 0 and C to 1, and only
      // B is reported missing.
      for (std::size_t i = 0; i < n; ++i) {
        const std::string want = NameOf(canonical_[i]);
        for (std::size_t j = 0; j < got.size(); ++j) {
          if (!used[j] && got[j].kind == Json::Kind::kObject &&
              got[j]["name"].kind == Json::Kind::kString && got[j]["name"].text == want) {
            pair[i] = j;
            used[j] = true;
            break;
          }
        }
      }
    }
    std::optional<std::size_t> previous;
    for (std::size_t i = 0; i < n; ++i) {
      const std::string name = NameOf(canonical_[i]);
      if (!pair[i]) {
        AddRow(Kind::kMissingRow, i, name, "missing");
        continue;
      }
      const std::size_t j = *pair[i];
      // Can happen only when pairing by name, since index pairs always ascend. Each row is
      // measured against the last paired row before it: for A, B, C and a file A, C, B, X, B pairs
      // with 2 and C with 1, so C is reported.
      if (previous && j < *pair[*previous]) {
        AddRow(Kind::kRowOrder, i, name,
               "out of order: it is row " + std::to_string(j) + " of the file, before " +
                   Label(*previous, NameOf(canonical_[*previous])));
      }
      // Rows without a pair never get here, so previous always has a partner to compare with.
      previous = i;
      CompareRow(i, name, canonical_[i], got[j]);
    }
    for (std::size_t j = 0; j < got.size(); ++j) {
      if (used[j]) continue;
      const Json& name = got[j]["name"];
      Finding& f =
          Add(Kind::kUnexpectedRow,
              "row " + std::to_string(j) +
                  (name.kind == Json::Kind::kString ? " " + Shown(name.text, 60) : std::string()) +
                  ": unexpected row");
      f.row = j;
      if (name.kind == Json::Kind::kString) f.name = name.text;
    }
  }

  void CompareRow(std::size_t i, const std::string& name, const Row& want, const Json& got) {
    if (got.kind != Json::Kind::kObject) {
      AddRow(Kind::kNotObject, i, name, "not an object: got " + std::string(KindName(got.kind)));
      return;
    }
    // Counts how often each key is written. An unexpected key is reported at its first appearance
    // and a known key at its second, so neither is listed again however often it recurs.
    std::map<std::string_view, std::size_t> seen;
    for (const Json::Member& m : got.members) {
      const std::size_t times = ++seen[m.key];
      if (!want.contains(m.key)) {
        if (times == 1) AddRow(Kind::kUnexpectedKey, i, name, "unexpected key " + Shown(m.key, 60));
      } else if (times == 2) {
        AddRow(Kind::kRepeatedKey, i, name, m.key + ": written more than once").key = m.key;
      }
    }
    for (const auto& [key, value] : want) {
      if (!seen.contains(key)) {
        AddRow(Kind::kMissingKey, i, name, key + ": missing").key = key;
        continue;
      }
      CompareValue(i, name, key, value, got[key], IsText(want, key));
    }
  }

  // Whether `key` of the canonical row `want` holds a text rather than hex: a row's name and
  // verdict word, every value of operations.json, and in the extended suite a row's operation, a
  // refusal's error and sentinel, and the keys its operation declares as texts.
  bool IsText(const Row& want, const std::string& key) const {
    if (key == "name" || key == "expect" || file_ == cases::kOperationsFile) return true;
    // Rows without an operation hold hex in all strings but the name and verdict, which were
    // answered above.
    const auto op = want.find("op");
    if (op == want.end()) return false;
    if (key == "op" || key == cases::kErrorKey || key == cases::kSentinelKey) return true;
    const cases::Operation* operation = cases::FindOperation(std::get<std::string>(op->second));
    if (operation == nullptr) return false;
    for (const auto* keys : {&operation->inputs, &operation->outputs}) {
      for (const cases::Key& k : *keys) {
        if (k.name == key) return k.kind == cases::Kind::kText;
      }
    }
    // An undeclared key counts as hex. CompareHex decodes the canonical value without testing the
    // result, so answering false here relies on that value being well-formed hex.
    return false;
  }

  void CompareValue(std::size_t i, const std::string& name, const std::string& key,
                    const Value& want, const Json& got, bool text_key) {
    // Both sides reach this shortened, the candidate's through Describe and strings through Shown.
    const auto differ = [&](const std::string& wanted) {
      AddRow(Kind::kValue, i, name, key + ": got " + Describe(got) + ", want " + wanted).key = key;
    };
    if (const auto* b = std::get_if<bool>(&want)) {
      if (got.kind != Json::Kind::kBool || (got.text == "true") != *b)
        differ(*b ? "true" : "false");
      return;
    }
    if (!std::holds_alternative<std::string>(want)) {
      const std::string decimal = EncodeValue(want);
      // Compares decimal texts, so 1e2 equals 100 here and is reported only as a fault of form. A
      // number that is no integer gives nullopt, which differs from any text.
      if (got.kind != Json::Kind::kNumber || IntegerDigits(got.text) != decimal) differ(decimal);
      return;
    }
    const std::string& text = std::get<std::string>(want);
    if (got.kind != Json::Kind::kString) {
      differ(Shown(text));
    } else if (text_key) {
      if (got.text != text) differ(Shown(text));
    } else if (got.text != text) {
      CompareHex(i, name, key, text, got.text);
    }
  }

  void CompareHex(std::size_t i, const std::string& name, const std::string& key,
                  const std::string& want_text, const std::string& got_text) {
    const auto add = [&](std::string text) -> Finding& {
      Finding& f = AddRow(Kind::kValue, i, name, std::move(text));
      f.key = key;
      return f;
    };
    // This check and the next for an even length allow got_text to be decoded below without
    // testing the result. Upper-case digits are refused as well, so two different texts always
    // mean different bytes.
    const std::size_t bad = got_text.find_first_not_of("0123456789abcdef");
    if (bad != std::string::npos) {
      add(key + ": not lower-case hex text: character " + std::to_string(bad) + " is " +
          qor::text::QuoteRune(got_text[bad]));
      return;
    }
    if (got_text.size() % 2 != 0) {
      add(key + ": an odd number of hex digits (" + std::to_string(got_text.size()) + ")");
      return;
    }
    const qor::Bytes want = *qor::hex::Decode(want_text);
    const qor::Bytes got = *qor::hex::Decode(got_text);
    const check::Layout layout = LayoutOf(key);
    const std::string lengths =
        std::to_string(got.size()) + " bytes, want " + std::to_string(want.size());
    const std::size_t common = std::min(got.size(), want.size());
    std::size_t d = 0;
    while (d < common && got[d] == want[d]) ++d;
    // One value is a prefix of the other, so the lengths differ. With 40 bytes given where 48 are
    // wanted, the finding points at byte 40, the first one missing, and names the field it belongs
    // to if the layout has one.
    if (d == common) {
      std::string text = key + ": " + lengths + "; the first " + std::to_string(common) + " agree";
      const auto field = FieldAt(layout, want, common);
      if (field)
        text += "; " + key + " byte " + std::to_string(common) + " is in " + field->name + " (" +
                Span(*field) + ")";
      Finding& f = add(std::move(text));
      f.byte = common;
      if (field) f.field = field->name;
      return;
    }
    const auto field = FieldAt(layout, want, d);
    // Chooses the bytes to show: the whole field around the difference if known, the whole value
    // if it has no layout and is at most 96 bytes, else 16 bytes from the difference on, such as
    // 40 to 55 for d = 40.
    std::size_t first = d, last = d + 15;
    if (field) {
      first = field->first;
      last = field->last;
    } else if (layout == Layout::kNone && want.size() <= 96) {
      first = 0;
      last = want.size() - 1;
    }
    // The window may run past the end of either value, as the lengths can differ, so it is clipped
    // for each one separately.
    const auto slice = [&](const qor::Bytes& b) {
      if (first >= b.size()) return std::string();
      const std::size_t end = std::min(last + 1, b.size());
      return qor::hex::Encode(qor::ByteView(b).subspan(first, end - first));
    };
    std::string text = key + " byte " + std::to_string(d) + ": ";
    if (field) text += field->name + " (" + Span(*field) + "): ";
    text += "got " + slice(got) + ", want " + slice(want);
    if (got.size() != want.size()) text += "; " + lengths;
    Finding& f = add(std::move(text));
    f.byte = d;
    if (field) f.field = field->name;
  }

  std::string file_;
  const std::vector<Row>& canonical_;
  std::string_view want_;
  std::string_view in_;
  std::vector<Finding> findings_;
  std::size_t unlisted_ = 0;
  Finding overflow_;
  std::string layout_;
  FirstOf order_, escapes_, numbers_;
};

qor::errors::Error SystemError(std::string_view op, const std::string& path, int err) {
  // The qualifier is needed: an unqualified call would find this function instead of the one in
  // pellar.
  return qor::errors::Error::Plain(pellar::SystemError(op, path, err));
}

// Reads the candidate file `path`: its bytes, or a finding when it is missing, not a regular file
// or too large; an error when it cannot be read.
struct Candidate {
  // To be used only when refused is empty.
  std::string bytes;
  std::optional<Finding> refused;
};

qor::errors::Result<Candidate> ReadCandidate(const std::string& file, const std::string& path) {
  Candidate c;
  const auto refuse = [&](Kind kind, std::string text) {
    c.refused = Finding{.file = file, .kind = kind, .text = std::move(text)};
    return c;
  };
  // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of hanging, and the
  // file type check below then refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Only an absent file is a finding; other failures, such as denied permission, say nothing
    // about the content and are returned as errors.
    if (errno == ENOENT) return refuse(Kind::kMissingFile, "missing");
    return std::unexpected(SystemError("open", path, errno));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    close(fd);
    return std::unexpected(SystemError("stat", path, err));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return refuse(Kind::kNotRegularFile, "not a regular file");
  }
  const auto too_large = [&](std::size_t size) {
    return refuse(Kind::kTooLarge, "too large: " + std::to_string(size) + " bytes, the limit is " +
                                       std::to_string(kMaxFileSize));
  };
  // Refuses by the recorded size before the buffer for the content is allocated.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileSize) {
    close(fd);
    return too_large(static_cast<std::size_t>(st.st_size));
  }
  // Read at most one byte more than the limit, in case the file grew since fstat.
  c.bytes.resize(kMaxFileSize + 1);
  std::size_t got = 0;
  // read may return fewer bytes than asked, so it is repeated until it returns 0 or the buffer is
  // full; a call interrupted by a signal is simply tried again.
  while (got < c.bytes.size()) {
    const ssize_t n = read(fd, c.bytes.data() + got, c.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      return std::unexpected(SystemError("read", path, err));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  // Reached only if the file grew after fstat. The size named is then the limit plus one, where
  // reading stopped.
  if (got > kMaxFileSize) return too_large(got);
  c.bytes.resize(got);
  // The buffer was sized for the largest file allowed; this asks for the unused part to be given
  // back before the comparison.
  c.bytes.shrink_to_fit();
  return c;
}

}  // namespace

std::vector<Finding> CompareFile(std::string_view file, const std::vector<Row>& canonical,
                                 std::string_view candidate) {
  const std::string want = EncodeRows(canonical);
  // The common case ends here without parsing. Otherwise FileCheck holds views of want and the
  // candidate, so it has to finish within this call.
  if (candidate == want) return {};
  return FileCheck(file, canonical, want, candidate).Run();
}

qor::errors::Result<std::vector<Finding>> CheckDirectory(const std::string& dir, Suite suite) {
  const std::string root = dir.empty() ? "." : dir;
  std::error_code ec;
  // Starts with every name in the directory. Names that belong to either suite are struck out
  // below, and what is left is unexpected.
  std::set<std::string> others;
  // The error_code forms are used throughout so that a failure ends the loop and is returned below
  // rather than thrown.
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    others.insert(it->path().filename().string());
  }
  if (ec) return std::unexpected(SystemError("read", root, ec.value()));

  std::vector<Finding> findings;
  const auto compare = [&](std::string_view name,
                           const std::vector<Row>& canonical) -> qor::errors::Status {
    const std::string file(name);
    // Struck out before reading, so a file refused as too large or not regular is not also
    // reported as unexpected.
    others.erase(file);
    auto candidate = ReadCandidate(file, JoinPath(dir, file));
    if (!candidate) return std::unexpected(candidate.error());
    if (candidate->refused) {
      findings.push_back(std::move(*candidate->refused));
      // A refused or differing file still counts as success for the callback; only a failed read
      // is passed on as an error.
      return {};
    }
    for (Finding& f : CompareFile(file, canonical, candidate->bytes)) {
      findings.push_back(std::move(f));
    }
    return {};
  };
  if (auto ok = GenerateSuite(suite, compare); !ok) return std::unexpected(ok.error());
  // The other suite's files are expected beside these (pellar writes both into one directory);
  // a run with that -suite checks them.
  const Suite other = suite == Suite::kCore ? Suite::kExtended : Suite::kCore;
  for (const std::string_view name : SuiteFileNames(other)) others.erase(std::string(name));
  // The set is sorted, so these findings come in ascending order of name whatever order the
  // directory gives.
  for (const std::string& name : others) {
    findings.push_back(
        Finding{.file = name, .kind = Kind::kUnexpectedFile, .text = "unexpected file"});
  }
  return findings;
}

std::string_view Name(Finding::Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::string Line(const Finding& finding) { return finding.file + ": " + finding.text; }

std::string Summary(const std::vector<Finding>& findings, Suite suite) {
  // Several findings for one file count once. The views point into the findings, which outlive
  // this function.
  std::set<std::string_view> differ;
  for (const Finding& f : findings) differ.insert(f.file);
  const std::vector<std::string_view> files = SuiteFileNames(suite);
  std::size_t agree = 0;
  // Counts over the suite's own files, so a finding for an unexpected file does not lower the
  // number: in a suite of 10, two findings in one file and one for a stray file give 3 findings
  // and 9 of 10 in agreement.
  for (const std::string_view file : files) agree += differ.contains(file) ? 0 : 1;
  const std::size_t n = findings.size();
  return "summary: " + std::to_string(n) + (n == 1 ? " finding" : " findings") + "; " +
         std::to_string(agree) + " of " + std::to_string(files.size()) + " corpus files agree";
}

std::string EncodeFindings(const std::vector<Finding>& findings) {
  std::vector<Row> rows;
  rows.reserve(findings.size());
  for (const Finding& f : findings) {
    Row& row = rows.emplace_back();
    row["file"] = f.file;
    row["kind"] = std::string(Name(f.kind));
    row["text"] = f.text;
    // Places that do not apply are left out of the row rather than written as 0, which is a real
    // row or byte index.
    const auto put = [&](const char* key, const std::optional<std::size_t>& v) {
      if (v) row[key] = static_cast<std::uint64_t>(*v);
    };
    put("line", f.line);
    put("column", f.column);
    put("row", f.row);
    put("byte", f.byte);
    // For texts, empty means not set, so these keys too appear only when they carry something.
    if (!f.name.empty()) row["name"] = f.name;
    if (!f.key.empty()) row["key"] = f.key;
    if (!f.field.empty()) row["field"] = f.field;
  }
  return EncodeRows(rows);
}

}  // namespace pellar::check
