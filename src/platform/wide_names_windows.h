// Names as Windows holds them: the tool keeps every name in UTF-8 and turns it into UTF-16
// only at the system call, in the long-path form where a path would pass the old length limit,
// so that any name Windows allows can be used, whatever the system's code pages.
#pragma once

#include <string>
#include <string_view>

namespace pricetrack::wide {

// The conversions throw std::bad_alloc when memory runs out.
std::wstring from_utf8(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// The name to hand a wide file call.
std::wstring native_path(std::string_view utf8);

}  // namespace pricetrack::wide
