#include "workbook/xls_workbook.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pricetrack::workbook {
namespace {

long long read_memory(void* context, std::uint64_t offset, char* buffer, std::size_t size) {
  const std::string_view& bytes = *static_cast<const std::string_view*>(context);
  if (offset >= bytes.size()) return 0;
  const std::size_t count = std::min<std::size_t>(size, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, count);
  return static_cast<long long>(count);
}

long long read_file_at(void* context, std::uint64_t offset, char* buffer, std::size_t size) {
  XlsWorkbook& workbook = *static_cast<XlsWorkbook*>(context);
  if (const int error = fs::seek_file(*workbook.file, static_cast<long long>(offset)); error != 0) {
    workbook.error = error;
    return -1;
  }
  std::size_t filled = 0;
  while (filled < size) {
    std::size_t count = 0;
    if (const int error = fs::read_block(*workbook.file, buffer + filled, size - filled, count); error != 0) {
      workbook.error = error;
      return -1;
    }
    if (count == 0) break;
    filled += count;
  }
  return static_cast<long long>(filled);
}

}  // namespace

XlsStatus xls_status_of(BiffStatus status) {
  switch (status) {
    case BiffStatus::ok: return XlsStatus::ok;
    case BiffStatus::damaged: return XlsStatus::damaged;
    case BiffStatus::encrypted: return XlsStatus::encrypted;
    case BiffStatus::too_old: return XlsStatus::too_old;
    case BiffStatus::read_failed: return XlsStatus::read_failed;
    case BiffStatus::no_memory: return XlsStatus::no_memory;
  }
  return XlsStatus::damaged;
}

ByteSource memory_byte_source(const std::string_view& bytes) {
  ByteSource source;
  source.read_at = read_memory;
  source.context = const_cast<std::string_view*>(&bytes);
  source.size = bytes.size();
  return source;
}

bool file_byte_source(XlsWorkbook& workbook, ByteSource& source) {
  long long size = 0;
  if (const int error = fs::seek_file_end(*workbook.file, size); error != 0) {
    workbook.error = error;
    return false;
  }
  source.read_at = read_file_at;
  source.context = &workbook;
  source.size = static_cast<std::uint64_t>(size);
  return true;
}

XlsStatus open_xls_workbook(const ByteSource& source, XlsWorkbook& workbook) {
  CompoundStatus status = open_compound_file(source, workbook.compound);
  bool is_book = false;
  if (status == CompoundStatus::ok) {
    status = find_workbook_stream(workbook.compound, workbook.stream, is_book);
  }
  if (status == CompoundStatus::no_workbook) return XlsStatus::no_workbook;
  if (status != CompoundStatus::ok) return xls_status_of(biff_status_of(status));
  BiffRecordReader reader;
  start_biff_records(reader, workbook.compound, workbook.stream, 0);
  return xls_status_of(read_workbook_globals(reader, workbook.globals));
}

bool is_bare_old_workbook(std::string_view head) {
  if (head.size() < 4 || head[0] != '\x09') return false;
  const char version = head[1];
  const auto size = static_cast<unsigned char>(head[2]) | static_cast<unsigned char>(head[3]) << 8;
  return (version == '\x00' || version == '\x02' || version == '\x04') && size >= 4 && size <= 16;
}

}  // namespace pricetrack::workbook
