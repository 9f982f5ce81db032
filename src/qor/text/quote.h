// Quoted literals of texts, as error messages print them (the %q verb of errors::Errorf).
#pragma once

#include <string>
#include <string_view>

#include "qor/common/export.h"

namespace qor::text {

// `s` as a double-quoted string literal: backslash before '"' and '\', \a \b \f \n \r \t \v,
// \xNN for other ASCII control bytes and for bytes that are not valid UTF-8, \uNNNN or \UNNNNNNNN
// for characters that are not printable (C1 controls, spaces other than ' ', separators, format
// characters, private use, noncharacters); printable UTF-8 is kept as it is.
QOR_EXPORT std::string Quote(std::string_view s);

// One ASCII character as a single-quoted character literal, escaped as Quote does ('\'' included).
QOR_EXPORT std::string QuoteRune(char c);

}  // namespace qor::text
