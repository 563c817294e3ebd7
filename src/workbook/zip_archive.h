// The ZIP container of a workbook: its central directory read once (ZIP64 and UTF-8 names
// included), and one entry at a time inflated on demand through a small buffer, stored and
// deflated entries alike, with every size and checksum checked and a fixed cap on what an
// entry may inflate to, so that a small file cannot make the run inflate without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace pricetrack::workbook {

// No entry of a workbook that is read may inflate to more than this.
inline constexpr std::uint64_t max_inflated_bytes = std::uint64_t{2} << 30;

enum class ZipStatus : std::uint8_t {
  ok,
  broken,       // not a ZIP archive, or one cut short or damaged
  encrypted,    // an entry needs a password
  unsupported,  // an entry packed by a method other than stored or deflated
  too_large,    // an entry inflates to more than `max_inflated_bytes`
  read_failed,  // the system's error in `ZipArchive::error`
};

struct ZipEntry {
  std::string name;  // as stored, '/' between folders
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t local_header_offset = 0;
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
};

struct ZipArchive {
  fs::File* file = nullptr;
  std::uint64_t file_size = 0;
  std::vector<ZipEntry> entries;
  int error = 0;
};

// Reads the central directory of the archive in `file`. Here and below, memory running out
// is std::bad_alloc (zlib's own lack of memory included), never a status.
ZipStatus open_zip_archive(fs::File& file, ZipArchive& archive);

// The entry whose name is `name`, matched without regard to ASCII case (the parts of a
// workbook are named so) and to a leading '/'; null when there is none.
const ZipEntry* find_zip_entry(const ZipArchive& archive, std::string_view name);

struct ZipInflater;
struct ZipInflaterDeleter {
  void operator()(ZipInflater* inflater) const;
};

// One entry being read.
struct ZipEntryReader {
  ZipArchive* archive = nullptr;
  const ZipEntry* entry = nullptr;
  std::unique_ptr<ZipInflater, ZipInflaterDeleter> inflater;
  std::uint64_t next_input = 0;       // file offset of the next packed byte
  std::uint64_t input_left = 0;
  std::uint64_t produced = 0;
  std::uint32_t crc = 0;
  bool ended = false;
  ZipStatus status = ZipStatus::ok;   // what stopped the reading
};

ZipStatus start_zip_entry(ZipArchive& archive, const ZipEntry& entry, ZipEntryReader& reader);

// Up to `size` bytes of the entry: their number, 0 at its end (after the size and checksum
// matched), -1 with `reader.status` set.
long long read_zip_entry(ZipEntryReader& reader, char* buffer, std::size_t size);

// The same as a block producer's fill function, `context` being a ZipEntryReader.
long long fill_from_zip_entry(void* context, char* buffer, std::size_t size);

}  // namespace pricetrack::workbook
