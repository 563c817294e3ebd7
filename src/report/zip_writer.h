// A ZIP archive made in memory, as a workbook is one: each member deflated through zlib with its
// CRC-32, then the central directory. Every member gets one fixed time, so that the same content
// gives the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::report {

struct ZipMember {
  std::string name;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;  // of its local header
};

struct ZipArchive {
  std::string bytes;
  std::vector<ZipMember> members;
};

// Appends the member `name` with `content`, deflated. Throws std::bad_alloc when memory runs out
// and std::length_error for an archive past the 4 GiB of a plain ZIP.
void add_zip_member(ZipArchive& archive, std::string_view name, std::string_view content);

// The same for a member whose content is `pieces` one after the other, so that a large part made
// in pieces need not be copied into one string first.
void add_zip_member(ZipArchive& archive, std::string_view name, std::span<const std::string_view> pieces);

// Appends the central directory and its end record, which ends with `comment` (at most 65,535
// bytes); the archive is complete.
void finish_zip(ZipArchive& archive, std::string_view comment = {});

}  // namespace pricetrack::report
