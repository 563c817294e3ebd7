// Windows-1251, the set Russian spreadsheets export in: read into UTF-8 by a table of its upper
// half, so that the report shows such names on every platform alike.
#pragma once

#include <string>
#include <string_view>

namespace pricetrack::report {

// Appends `bytes`, read as Windows-1251, to `utf8`; the one byte the set leaves unassigned
// (0x98) becomes U+FFFD. Throws std::bad_alloc as the string does.
void append_cp1251_as_utf8(std::string_view bytes, std::string& utf8);

}  // namespace pricetrack::report
