// CP866 bytes read back as UTF-8, so that a test can compare or show the tool's own texts in
// a readable form. The tool itself never converts this way: its console writes CP866 as it is
// or converts code points through its own tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

// The UTF-8 form of one CP866 byte, written to `utf8` (room for `cp866_utf8_longest` bytes);
// returns its length.
inline constexpr std::size_t cp866_utf8_longest = 3;
std::size_t cp866_byte_as_utf8(char byte, char* utf8);

// Appends `bytes`, read as CP866, to `utf8`.
void append_cp866_as_utf8(std::string_view bytes, std::string& utf8);

}  // namespace testing_support
