// The container of a .xls workbook: a compound file of fixed-size sectors, its allocation
// tables, its directory and the byte range of one stream. Everything read from the file is
// checked against the file's size, and every chain of sectors against the number of sectors,
// so that a damaged file is a status and never a hang or a read outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pricetrack::workbook {

inline constexpr std::string_view compound_signature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};

// The whole file, read at any offset: `read_at` puts up to `size` bytes from `offset` in
// `buffer` and their number in `count` (fewer only at the end of the file), and returns 0 or
// the system's error number.
struct ByteSource {
  int (*read_at)(void* context, std::uint64_t offset, char* buffer, std::size_t size,
                 std::size_t& count) = nullptr;
  void* context = nullptr;
  std::uint64_t size = 0;
};

enum class CompoundStatus : std::uint8_t {
  ok,
  damaged,      // the structure contradicts itself or points outside the file
  no_workbook,  // a sound compound file without a workbook stream (a text document, say)
  read_failed,  // the source's error number is in `CompoundFile::error`
};

struct CompoundFile {
  ByteSource source;
  int error = 0;  // the source's error number after read_failed
  std::uint32_t sector_shift = 9;
  std::uint32_t mini_sector_shift = 6;
  std::uint32_t mini_stream_cutoff = 4096;
  std::uint32_t file_sectors = 0;       // sectors that begin inside the file
  std::vector<std::uint32_t> fat;       // next sector of each sector
  std::vector<std::uint32_t> mini_fat;  // next mini sector of each mini sector
  std::vector<std::uint32_t> root_chain;  // the sectors of the mini stream's container
  std::uint64_t root_size = 0;
  std::vector<std::uint32_t> directory_chain;
  bool major_version_3 = true;
};

// One stream: its size and the sectors it fills, in order. A stream below the cutoff lives in
// the mini stream; it is small by definition and is kept here whole.
struct CompoundStream {
  std::u16string name;
  std::uint64_t size = 0;
  std::vector<std::uint32_t> sectors;
  bool in_memory = false;
  std::string bytes;  // the stream, when `in_memory`
};

// True when `head` begins with the compound-file signature.
bool has_compound_signature(std::string_view head);

// Reads the header, the allocation tables and the mini allocation table. Here and below,
// memory running out is std::bad_alloc, never a status.
CompoundStatus open_compound_file(const ByteSource& source, CompoundFile& file);

// Finds the stream named `name` (letters compared without regard to case) among the entries
// of the root storage, and resolves its sectors: no_workbook when there is none.
CompoundStatus find_root_stream(CompoundFile& file, std::u16string_view name,
                                CompoundStream& stream);

// The workbook stream of an .xls: "Workbook" (Excel 97 and later) or else "Book" (Excel 5
// and 95). `is_book` tells which was found.
CompoundStatus find_workbook_stream(CompoundFile& file, CompoundStream& stream, bool& is_book);

// Reads exactly `size` bytes of the stream from `offset`; damaged when they are not all there.
CompoundStatus read_stream(CompoundFile& file, const CompoundStream& stream,
                           std::uint64_t offset, char* buffer, std::size_t size);

}  // namespace pricetrack::workbook
