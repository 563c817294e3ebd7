#include "report/zip_writer.h"

#include <zlib.h>

#include <limits>
#include <new>
#include <stdexcept>

namespace pricetrack::report {
namespace {

// 1980-01-01 00:00, the first moment a ZIP time can tell.
constexpr std::uint16_t fixed_time = 0;
constexpr std::uint16_t fixed_date = (0 << 9) | (1 << 5) | 1;
constexpr std::uint16_t version_needed = 20;  // deflate
constexpr std::uint16_t method_deflate = 8;
constexpr std::uint16_t utf8_names = 1 << 11;

void put16(std::string& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& bytes, std::uint32_t value) {
  put16(bytes, value & 0xFFFF);
  put16(bytes, value >> 16);
}

std::uint32_t checked_size(std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("zip member too large");
  return static_cast<std::uint32_t>(size);
}

// Releases the deflate state however the member ends.
struct Deflater {
  z_stream stream{};
  bool open = false;
  ~Deflater() {
    if (open) deflateEnd(&stream);
  }
};

// The raw deflate stream of the pieces, appended to `bytes` a block at a time. The fastest level:
// a table of many rows is mostly digits and markup, which even that packs several times.
void append_deflated(std::string& bytes, std::span<const std::string_view> pieces) {
  Deflater deflater;
  z_stream& stream = deflater.stream;
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::bad_alloc();
  }
  deflater.open = true;
  char block[1 << 16];
  const auto pump = [&](int flush) {
    int result = Z_OK;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(block);
      stream.avail_out = sizeof block;
      result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) throw std::bad_alloc();
      bytes.append(block, sizeof block - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  };
  for (const std::string_view piece : pieces) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    pump(Z_NO_FLUSH);
  }
  pump(Z_FINISH);
}

void put_common_header(std::string& bytes, const ZipMember& member) {
  put16(bytes, version_needed);
  put16(bytes, utf8_names);
  put16(bytes, method_deflate);
  put16(bytes, fixed_time);
  put16(bytes, fixed_date);
  put32(bytes, member.crc);
  put32(bytes, member.compressed_size);
  put32(bytes, member.size);
  put16(bytes, checked_size(member.name.size()));
  put16(bytes, 0);  // no extra field
}

}  // namespace

void add_zip_member(ZipArchive& archive, std::string_view name, std::string_view content) {
  add_zip_member(archive, name, std::span<const std::string_view>(&content, 1));
}

void add_zip_member(ZipArchive& archive, std::string_view name, std::span<const std::string_view> pieces) {
  ZipMember member;
  member.name = std::string(name);
  std::size_t size = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (const std::string_view piece : pieces) {
    // One call takes at most 4 GiB of input; so does a plain ZIP member.
    size += checked_size(piece.size());
    crc = crc32(crc, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
  }
  member.size = checked_size(size);
  member.crc = static_cast<std::uint32_t>(crc);
  member.offset = checked_size(archive.bytes.size());

  std::string& bytes = archive.bytes;
  put32(bytes, 0x04034B50);
  put_common_header(bytes, member);  // the compressed size filled in below, once known
  const std::size_t sizes_at = bytes.size() - 12;
  bytes.append(member.name);
  const std::size_t data_start = bytes.size();
  append_deflated(bytes, pieces);
  member.compressed_size = checked_size(bytes.size() - data_start);
  for (int i = 0; i < 4; ++i) {
    bytes[sizes_at + static_cast<std::size_t>(i)] =
        static_cast<char>((member.compressed_size >> (8 * i)) & 0xFF);
  }
  archive.members.push_back(std::move(member));
}

void finish_zip(ZipArchive& archive, std::string_view comment) {
  std::string& bytes = archive.bytes;
  const std::uint32_t directory_start = checked_size(bytes.size());
  for (const ZipMember& member : archive.members) {
    put32(bytes, 0x02014B50);
    put16(bytes, version_needed);  // made by: the same version, MS-DOS attributes
    put_common_header(bytes, member);
    put16(bytes, 0);  // no comment
    put16(bytes, 0);  // disk 0
    put16(bytes, 0);  // internal attributes
    put32(bytes, 0);  // external attributes
    put32(bytes, member.offset);
    bytes.append(member.name);
  }
  const std::uint32_t directory_size = checked_size(bytes.size()) - directory_start;
  put32(bytes, 0x06054B50);
  put16(bytes, 0);
  put16(bytes, 0);
  put16(bytes, checked_size(archive.members.size()));
  put16(bytes, checked_size(archive.members.size()));
  put32(bytes, directory_size);
  put32(bytes, directory_start);
  put16(bytes, static_cast<std::uint32_t>(comment.size()));
  bytes.append(comment);
}

}  // namespace pricetrack::report
