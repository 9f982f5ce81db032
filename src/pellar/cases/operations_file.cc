/*
 * Joins the operation registry with the catalogue and flattens the result into rows of text.
 * OperationRows first inverts the catalogue into a map from operation to file, which makes every
 * case once, then walks the registry and looks each operation up in that map. An operation found
 * in no file or in two ends the process through Fatal, so no partial list is returned.
 */
#include "pellar/cases/operations_file.h"

#include <algorithm>
#include <map>

#include "pellar/cases/catalogue.h"
#include "pellar/fatal.h"

namespace pellar::cases {

namespace {

std::string KindWord(const Key& key) {
  switch (key.kind) {
    case Kind::kHex:
      // A width of 0 means any length, so it gives plain "hex", while 48 gives "hex48".
      return key.bytes == 0 ? "hex" : "hex" + std::to_string(key.bytes);
    case Kind::kHexList:
      return "hexlist" + std::to_string(key.bytes);
    case Kind::kText:
      return "text";
    case Kind::kBool:
      return "bool";
    case Kind::kU8:
      return "u8";
    case Kind::kU16:
      return "u16";
    case Kind::kU32:
      return "u32";
    case Kind::kU64:
      return "u64";
    case Kind::kI64:
      return "i64";
  }
  return "";
}

// A key as operations.json writes it: "NAME:KIND".
std::string KeyWord(const Key& key) {
  std::string word(key.name);
  return word.append(":").append(KindWord(key));
}

// The words of `items`, each made by `word`, separated by spaces.
template <class Items, class Word>
std::string Words(const Items& items, Word word) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ' ';
    out += word(item);
  }
  return out;
}

// The file of each operation's catalogue cases.
std::map<const Operation*, std::string_view> FileOfEach() {
  std::map<const Operation*, std::string_view> files;
  for (const CaseFile& file : Catalogue()) {
    for (const Case& c : file.cases()) {
      // emplace leaves an existing entry alone, so `it` holds the file seen first and a later,
      // different one is caught below.
      const auto [it, first] = files.emplace(c.op, file.file);
      if (!first && it->second != file.file) {
        std::string why = "pellar: ";
        why.append(c.op->name).append(" has cases in ").append(it->second).append(" and ");
        Fatal(why.append(file.file));
      }
    }
  }
  return files;
}

}  // namespace

std::vector<Row> OperationRows() {
  const std::map<const Operation*, std::string_view> files = FileOfEach();
  std::vector<Row> rows;
  for (const Operation& op : Operations()) {
    // The lookup is by address: the registry and the cases must point to the same Operation
    // object, as an equal copy would not be found.
    const auto file = files.find(&op);
    if (file == files.end()) Fatal("pellar: " + std::string(op.name) + " has no catalogue case");
    std::string sentinel_names;
    // Looping over the table, not op.sentinels, gives the table's order; a sentinel the table
    // lacks is dropped silently.
    for (const NamedSentinel& s : Sentinels()) {
      if (std::find(op.sentinels.begin(), op.sentinels.end(), s.sentinel) == op.sentinels.end()) {
        continue;
      }
      if (!sentinel_names.empty()) sentinel_names += ' ';
      sentinel_names += s.name;
    }
    // Acceptance has a null sentinel, which matches no table entry, so its word ends at the colon:
    // "ok:".
    const auto verdict = [](const VerdictWord& v) {
      std::string word(v.word);
      word += ':';
      for (const NamedSentinel& s : Sentinels()) {
        if (s.sentinel == v.sentinel) word += s.name;
      }
      return word;
    };
    rows.push_back(Row{
        {"name", std::string(op.name)},
        {"family", std::string(op.family)},
        {"file", std::string(file->second)},
        {"inputs", Words(op.inputs, KeyWord)},
        {"outputs", Words(op.outputs, KeyWord)},
        {"sentinels", std::move(sentinel_names)},
        {"verdicts", Words(op.verdicts, verdict)},
    });
  }
  return rows;
}

}  // namespace pellar::cases
