#include "platform/wide_names_windows.h"

#include <windows.h>

namespace pricetrack::wide {
namespace {

// Beyond this length a folder can no longer be created without the long-path form, and a file
// name in it soon passes MAX_PATH; below it every Windows version takes the path as it is.
constexpr std::size_t plain_path_limit = MAX_PATH - 12;

}  // namespace

std::wstring from_utf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::wstring native_path(std::string_view utf8) {
  std::wstring path = from_utf8(utf8);
  if (path.empty() || path.starts_with(L"\\\\?\\")) return path;
  // The full form decides: a short name in a deep working folder passes the limit as well.
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  full.resize(length);
  if (full.size() < plain_path_limit) return path;
  if (full.starts_with(L"\\\\.\\")) return path;  // a device, which has no long form
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace pricetrack::wide
