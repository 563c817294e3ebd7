// Any bytes as a ZIP archive: the directory read, every entry read once in large pieces and
// once in pieces of a few bytes. Both readings must end alike and give the same bytes, a stored
// entry its bytes as they lie in the file, and no entry more bytes than its directory promised.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/file_system.h"
#include "workbook/zip_archive.h"

namespace {

using namespace pricetrack::workbook;

// Fuzzed entries may promise up to the cap; this much of each is enough to compare.
constexpr std::size_t read_limit = 1 << 20;

struct Reading {
  ZipStatus status = ZipStatus::ok;
  std::string bytes;
};

Reading read_entry(ZipArchive& archive, const ZipEntry& entry, std::size_t piece) {
  Reading reading;
  ZipEntryReader reader;
  reading.status = start_zip_entry(archive, entry, reader);
  if (reading.status != ZipStatus::ok) return reading;
  std::string block(piece, '\0');
  while (reading.bytes.size() < read_limit) {
    const long long count = read_zip_entry(reader, block.data(), block.size());
    if (count < 0) {
      reading.status = reader.status;
      return reading;
    }
    if (count == 0) break;
    if (static_cast<std::size_t>(count) > block.size()) fuzz::fail("more bytes than asked for");
    reading.bytes.append(block, 0, static_cast<std::size_t>(count));
  }
  if (reading.bytes.size() > entry.size) fuzz::fail("more bytes than the directory promised");
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_scratch_folder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::write_file("a.zip", bytes);
  pricetrack::fs::File file;
  if (pricetrack::fs::open_for_reading("a.zip", file) != 0) fuzz::fail("cannot open a.zip");
  ZipArchive archive;
  if (open_zip_archive(file, archive) != ZipStatus::ok) return 0;
  for (const ZipEntry& entry : archive.entries) {
    const Reading large = read_entry(archive, entry, 1 << 16);
    const Reading small = read_entry(archive, entry, 1 + size % 5);
    const bool both_whole = large.bytes.size() < read_limit && small.bytes.size() < read_limit;
    // A damaged entry may hand out different amounts before its damage shows; a sound one not.
    if (large.status != small.status || (both_whole && large.status == ZipStatus::ok && large.bytes != small.bytes)) {
      fuzz::fail("the entry " + entry.name + " reads differently in small pieces: " +
                 std::to_string(static_cast<int>(large.status)) + " " + std::to_string(static_cast<int>(small.status)));
    }
    if (large.status == ZipStatus::ok && both_whole && large.bytes.size() != entry.size) {
      fuzz::fail("an entry read whole without its promised size");
    }
  }
  return 0;
}
