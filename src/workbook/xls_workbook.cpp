/*
 * Opens an .xls workbook in layers: a ByteSource gives reads at any offset, the compound file is
 * opened over it, and the workbook stream found there feeds the record reader that fills the
 * globals. Each step runs only if the one before succeeded, and failures come out as one
 * XlsStatus.
 */
#include "workbook/xls_workbook.h"

#include <algorithm>
#include <cstring>

namespace pricetrack::workbook {
namespace {

int read_memory(void* context, std::uint64_t offset, char* buffer, std::size_t size, std::size_t& count) {
  const std::string_view& bytes = *static_cast<const std::string_view*>(context);
  count = 0;
  // An offset at or past the end is success with a count of 0; the test also keeps the subtraction
  // below from wrapping.
  if (offset >= bytes.size()) return 0;
  count = std::min<std::size_t>(size, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, count);
  return 0;
}

int read_file_at(void* context, std::uint64_t offset, char* buffer, std::size_t size, std::size_t& count) {
  fs::File& file = *static_cast<fs::File*>(context);
  count = 0;
  if (const int error = fs::seek_file(file, static_cast<long long>(offset)); error != 0) return error;
  // A block read may return less than asked, so a short count with result 0 means the file ended.
  while (count < size) {
    std::size_t got = 0;
    if (const int error = fs::read_block(file, buffer + count, size - count, got); error != 0) return error;
    if (got == 0) break;
    count += got;
  }
  return 0;
}

}  // namespace

XlsStatus xls_status_of(BiffStatus status) {
  switch (status) {
    case BiffStatus::ok: return XlsStatus::ok;
    case BiffStatus::damaged: return XlsStatus::damaged;
    case BiffStatus::encrypted: return XlsStatus::encrypted;
    case BiffStatus::too_old: return XlsStatus::too_old;
    case BiffStatus::read_failed: return XlsStatus::read_failed;
  }
  return XlsStatus::damaged;
}

ByteSource memory_byte_source(const std::string_view& bytes) {
  ByteSource source;
  source.read_at = read_memory;
  // The context is the address of the view object itself, so a temporary view would dangle even if
  // its characters live on.
  source.context = const_cast<std::string_view*>(&bytes);
  source.size = bytes.size();
  return source;
}

int file_byte_source(fs::File& file, ByteSource& source) {
  long long size = 0;
  // On failure `source` is left untouched.
  if (const int error = fs::seek_file_end(file, size); error != 0) return error;
  source.read_at = read_file_at;
  source.context = &file;
  source.size = static_cast<std::uint64_t>(size);
  return 0;
}

XlsStatus open_xls_workbook(const ByteSource& source, XlsWorkbook& workbook) {
  CompoundStatus status = open_compound_file(source, workbook.compound);
  bool is_book = false;
  if (status == CompoundStatus::ok) {
    status = find_workbook_stream(workbook.compound, workbook.stream, is_book);
  }
  // Tested first because BiffStatus has no case above that maps to no_workbook.
  if (status == CompoundStatus::no_workbook) return XlsStatus::no_workbook;
  if (status != CompoundStatus::ok) return xls_status_of(biff_status_of(status));
  BiffRecordReader reader;
  start_biff_records(reader, workbook.compound, workbook.stream, 0);
  return xls_status_of(read_workbook_globals(reader, workbook.globals));
}

bool is_bare_old_workbook(std::string_view head) {
  if (head.size() < 4 || head[0] != '\x09') return false;
  const char version = head[1];
  // Little-endian length: 09 04 06 00 gives version 4 and size 6, so true; a second byte of 08
  // gives false.
  const auto size = static_cast<unsigned char>(head[2]) | static_cast<unsigned char>(head[3]) << 8;
  return (version == '\x00' || version == '\x02' || version == '\x04') && size >= 4 && size <= 16;
}

}  // namespace pricetrack::workbook
