// The little-endian fields of the containers and records workbooks are made of (ZIP headers,
// compound-file sectors, BIFF records), read byte by byte so that no alignment is assumed.
#pragma once

#include <cstdint>

namespace pricetrack::workbook {

inline std::uint16_t get16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t get32(const unsigned char* p) {
  return static_cast<std::uint32_t>(get16(p)) | static_cast<std::uint32_t>(get16(p + 2)) << 16;
}

inline std::uint64_t get64(const unsigned char* p) {
  return static_cast<std::uint64_t>(get32(p)) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
}

inline std::uint16_t get16(const char* p) { return get16(reinterpret_cast<const unsigned char*>(p)); }
inline std::uint32_t get32(const char* p) { return get32(reinterpret_cast<const unsigned char*>(p)); }

}  // namespace pricetrack::workbook
