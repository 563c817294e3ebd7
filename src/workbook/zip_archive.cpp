/*
 * Reads a ZIP container from its end: the tail of the file gives the place of the central
 * directory, and the directory gives the entries that lookups and reads rely on. A ZipEntryReader
 * is then started on one entry and called repeatedly, taking packed bytes at file offsets and
 * either copying them or passing them through zlib. Size and CRC are added up as bytes are handed
 * out and compared with the directory at the entry's end. A failure stays in the reader's status,
 * so later reads keep failing until the reader is started again. Archive and entry are borrowed by
 * pointer and must outlive the reading.
 */
#include "workbook/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "workbook/little_endian.h"

namespace pricetrack::workbook {

// Kept by the reader from one entry to the next, so the zlib state is set up once and then reset.
// `input` holds packed bytes that `stream` still points into between calls, so the object must not
// be moved or copied while an entry is being read.
struct ZipInflater {
  z_stream stream{};
  bool deflated = false;
  bool stream_ready = false;
  bool stream_ended = false;
  char input[1 << 16];
};

// inflateEnd is due only after inflateInit2 has succeeded; a reader that met only stored entries
// has no zlib state to free.
void ZipInflaterDeleter::operator()(ZipInflater* inflater) const {
  if (inflater->stream_ready) inflateEnd(&inflater->stream);
  delete inflater;
}

namespace {

// The format stores numbers in little-endian order, so each of these records begins with the bytes
// "PK" in the file.
constexpr std::uint32_t end_of_directory_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t directory_entry_signature = 0x02014b50;
constexpr std::uint32_t local_header_signature = 0x04034b50;
// A workbook's directory is a few kilobytes; this bounds what a damaged one can make us read.
constexpr std::uint64_t max_directory_bytes = 64u << 20;


// Reads exactly `size` bytes at `offset`; broken when the file ends before them.
ZipStatus read_at(ZipArchive& archive, std::uint64_t offset, void* buffer, std::size_t size) {
  // The offset is tested first so that the subtraction cannot wrap. Adding the two instead could
  // overflow, since 64-bit offsets come straight from the archive.
  if (offset > archive.file_size || size > archive.file_size - offset) return ZipStatus::broken;
  if (const int error = fs::seek_file(*archive.file, static_cast<long long>(offset)); error != 0) {
    archive.error = error;
    return ZipStatus::read_failed;
  }
  auto* bytes = static_cast<char*>(buffer);
  // One read may return fewer bytes than asked for, so reading goes on until the buffer is full; a
  // read of nothing before that counts as a file cut short.
  while (size > 0) {
    std::size_t count = 0;
    if (const int error = fs::read_block(*archive.file, bytes, size, count); error != 0) {
      archive.error = error;
      return ZipStatus::read_failed;
    }
    if (count == 0) return ZipStatus::broken;
    bytes += count;
    size -= count;
  }
  return ZipStatus::ok;
}

struct DirectoryPlace {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
};

// The end record is found from the end, behind a comment of at most 65,535 bytes.
ZipStatus find_directory(ZipArchive& archive, DirectoryPlace& place) {
  // 22 bytes are the end record without its comment, 65535 the longest comment, and 20 the ZIP64
  // locator standing just before the record, so one read covers all three.
  const std::uint64_t tail_size = std::min<std::uint64_t>(archive.file_size, 22 + 65535 + 20);
  std::vector<unsigned char> tail(tail_size);
  const std::uint64_t tail_start = archive.file_size - tail_size;
  if (ZipStatus status = read_at(archive, tail_start, tail.data(), tail.size()); status != ZipStatus::ok) return status;
  if (tail_size < 22) return ZipStatus::broken;
  // One past the last possible place, because the loop decrements before its body runs: a tail of
  // 100 bytes starts at 79 and tests 78 first. When nothing matches, the final decrement wraps
  // `at` to the largest value, which is tested below.
  std::size_t at = tail_size - 22 + 1;
  while (at-- > 0) {
    // The signature can also turn up inside a comment or packed data, so the record's comment must
    // also end exactly where the file does.
    if (get32(&tail[at]) == end_of_directory_signature && at + 22 + get16(&tail[at + 20]) == tail_size) break;
  }
  if (at == static_cast<std::size_t>(-1)) return ZipStatus::broken;
  const unsigned char* end = &tail[at];
  place = {get32(end + 16), get32(end + 12), get16(end + 10)};
  const bool wants_zip64 = place.offset == 0xFFFFFFFF || place.size == 0xFFFFFFFF || place.entries == 0xFFFF;
  // A locator is followed whenever it is there, even if no 32-bit field is all ones; without one,
  // an all-ones field has no real value to stand for it.
  if (at >= 20 && get32(end - 20) == zip64_locator_signature) {
    unsigned char record[56];
    if (ZipStatus status = read_at(archive, get64(end - 20 + 8), record, sizeof record); status != ZipStatus::ok) {
      return status;
    }
    if (get32(record) != zip64_end_signature) return ZipStatus::broken;
    place = {get64(record + 48), get64(record + 40), get64(record + 32)};
  } else if (wants_zip64) {
    return ZipStatus::broken;
  }
  // Checked before the caller allocates a buffer of `place.size` bytes.
  if (place.size > max_directory_bytes || place.offset > archive.file_size ||
      place.size > archive.file_size - place.offset) {
    return ZipStatus::broken;
  }
  return ZipStatus::ok;
}

// The sizes and offset that the ZIP64 extra field holds for fields that are all ones.
bool apply_zip64_extra(const unsigned char* extra, std::size_t length, ZipEntry& entry, bool size_max,
                       bool compressed_max, bool offset_max) {
  std::size_t at = 0;
  while (at + 4 <= length) {
    const std::uint16_t id = get16(extra + at);
    const std::uint16_t field_size = get16(extra + at + 2);
    if (at + 4 + field_size > length) return false;
    if (id == 0x0001) {
      std::size_t field = at + 4;
      const std::size_t field_end = field + field_size;
      // The field holds only the values whose 32-bit counterparts are all ones, packed in this
      // order. If size and offset are wanted but compressed size is not, size is read at `field`
      // and offset at `field + 8`.
      for (auto [wanted, target] : {std::pair{size_max, &entry.size}, std::pair{compressed_max, &entry.compressed_size},
                                    std::pair{offset_max, &entry.local_header_offset}}) {
        if (!wanted) continue;
        if (field + 8 > field_end) return false;
        *target = get64(extra + field);
        field += 8;
      }
      return true;
    }
    at += 4 + field_size;
  }
  // Without a ZIP64 field the entry is good only if none of its values needed one.
  return !(size_max || compressed_max || offset_max);
}

// Entries are appended as they are parsed, so after a failure those before the bad one remain in
// `archive.entries`; the status decides whether the list is complete.
ZipStatus read_directory_entries(const std::vector<unsigned char>& directory, std::uint64_t count,
                                 ZipArchive& archive) {
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (at + 46 > directory.size() || get32(&directory[at]) != directory_entry_signature) return ZipStatus::broken;
    const unsigned char* header = &directory[at];
    ZipEntry entry;
    entry.flags = get16(header + 8);
    entry.method = get16(header + 10);
    entry.crc = get32(header + 16);
    entry.compressed_size = get32(header + 20);
    entry.size = get32(header + 24);
    const std::size_t name_length = get16(header + 28), extra_length = get16(header + 30),
                      comment_length = get16(header + 32);
    entry.local_header_offset = get32(header + 42);
    if (at + 46 + name_length + extra_length + comment_length > directory.size()) return ZipStatus::broken;
    entry.name.assign(reinterpret_cast<const char*>(header + 46), name_length);
    if (!apply_zip64_extra(header + 46 + name_length, extra_length, entry, entry.size == 0xFFFFFFFF,
                           entry.compressed_size == 0xFFFFFFFF, entry.local_header_offset == 0xFFFFFFFF)) {
      return ZipStatus::broken;
    }
    // A first bound that ignores the local header's length; start_zip_entry repeats it once the
    // true start of the data is known.
    if (entry.local_header_offset > archive.file_size ||
        entry.compressed_size > archive.file_size - entry.local_header_offset) {
      return ZipStatus::broken;
    }
    archive.entries.push_back(std::move(entry));
    at += 46 + name_length + extra_length + comment_length;
  }
  return ZipStatus::ok;
}

// Only the stored name has backslashes turned into '/', so a stored "XL\Workbook.xml" matches a
// wanted "/xl/workbook.xml".
bool same_part_name(std::string_view stored, std::string_view wanted) {
  if (!stored.empty() && stored.front() == '/') stored.remove_prefix(1);
  if (!wanted.empty() && wanted.front() == '/') wanted.remove_prefix(1);
  if (stored.size() != wanted.size()) return false;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    char a = stored[i], b = wanted[i];
    if (a == '\\') a = '/';
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

ZipStatus fail(ZipEntryReader& reader, ZipStatus status) {
  reader.status = status;
  return status;
}

// The packed bytes of the entry into the inflater's input: their number, 0 at their end, -1
// with the reader's status set.
long long refill_input(ZipEntryReader& reader) {
  ZipInflater& inflater = *reader.inflater;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(reader.input_left, sizeof inflater.input));
  if (count == 0) return 0;
  if (ZipStatus status = read_at(*reader.archive, reader.next_input, inflater.input, count); status != ZipStatus::ok) {
    fail(reader, status);
    return -1;
  }
  // Both move together, so refills stop at the entry's last packed byte and do not run into the
  // next header.
  reader.next_input += count;
  reader.input_left -= count;
  return static_cast<long long>(count);
}

// Runs once no more bytes come. A mismatch is reported only here, after the data has been handed
// out, so a caller must read up to the 0 before relying on the content.
long long finish_entry(ZipEntryReader& reader) {
  reader.ended = true;
  if (reader.produced != reader.entry->size || reader.crc != reader.entry->crc) {
    fail(reader, ZipStatus::broken);
    return -1;
  }
  return 0;
}

long long read_stored(ZipEntryReader& reader, char* buffer, std::size_t size) {
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(reader.input_left, size));
  if (count == 0) return finish_entry(reader);
  if (ZipStatus status = read_at(*reader.archive, reader.next_input, buffer, count); status != ZipStatus::ok) {
    fail(reader, status);
    return -1;
  }
  reader.next_input += count;
  reader.input_left -= count;
  return static_cast<long long>(count);
}

long long read_deflated(ZipEntryReader& reader, char* buffer, std::size_t size) {
  z_stream& stream = reader.inflater->stream;
  // The call that meets the stream's end still returns its last bytes, and the check waits for the
  // next call, because read_zip_entry adds those bytes to the count and CRC only after this
  // function returns.
  if (reader.inflater->stream_ended) return finish_entry(reader);
  stream.next_out = reinterpret_cast<Bytef*>(buffer);
  stream.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
  while (stream.avail_out > 0) {
    // Input left over from the previous call is used up before more is read.
    if (stream.avail_in == 0) {
      const long long count = refill_input(reader);
      if (count < 0) return -1;
      stream.next_in = reinterpret_cast<Bytef*>(reader.inflater->input);
      stream.avail_in = static_cast<uInt>(count);
    }
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      reader.inflater->stream_ended = true;
      break;
    }
    // The window is allocated by the first call that needs it.
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    // Z_BUF_ERROR here means the packed bytes ended inside the stream.
    if (result != Z_OK) {
      fail(reader, ZipStatus::broken);
      return -1;
    }
  }
  const std::size_t count = static_cast<std::size_t>(stream.next_out - reinterpret_cast<Bytef*>(buffer));
  // `size` is at least 1 here, so no output means the stream ended without giving any, as for an
  // empty entry.
  if (count == 0) return finish_entry(reader);
  return static_cast<long long>(count);
}

}  // namespace

ZipStatus open_zip_archive(fs::File& file, ZipArchive& archive) {
  archive.file = &file;
  archive.entries.clear();
  long long size = 0;
  if (const int error = fs::seek_file_end(file, size); error != 0) {
    archive.error = error;
    return ZipStatus::read_failed;
  }
  // Every later bounds check compares with this size, so it must be set before the directory is
  // looked for.
  archive.file_size = static_cast<std::uint64_t>(size);
  DirectoryPlace place;
  if (ZipStatus status = find_directory(archive, place); status != ZipStatus::ok) return status;
  std::vector<unsigned char> directory(static_cast<std::size_t>(place.size));
  if (ZipStatus status = read_at(archive, place.offset, directory.data(), directory.size()); status != ZipStatus::ok) {
    return status;
  }
  // Each entry takes at least 46 bytes, so the count cannot outgrow the directory.
  if (place.entries > directory.size() / 46) return ZipStatus::broken;
  return read_directory_entries(directory, place.entries, archive);
}

// The first match wins when names repeat. The pointer leads into `archive.entries` and is lost
// when the archive is opened again.
const ZipEntry* find_zip_entry(const ZipArchive& archive, std::string_view name) {
  for (const ZipEntry& entry : archive.entries) {
    if (same_part_name(entry.name, name)) return &entry;
  }
  return nullptr;
}

ZipStatus start_zip_entry(ZipArchive& archive, const ZipEntry& entry, ZipEntryReader& reader) {
  reader.archive = &archive;
  reader.entry = &entry;
  reader.produced = 0;
  reader.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  reader.ended = false;
  reader.status = ZipStatus::ok;
  // These refusals may come before an inflater exists; that is fine because read_zip_entry tests
  // the status before it touches the inflater.
  if ((entry.flags & 1) != 0) return fail(reader, ZipStatus::encrypted);
  if (entry.method != 0 && entry.method != 8) return fail(reader, ZipStatus::unsupported);
  if (entry.size > max_inflated_bytes) return fail(reader, ZipStatus::too_large);
  if (entry.method == 0 && entry.size != entry.compressed_size) return fail(reader, ZipStatus::broken);
  unsigned char local[30];
  if (ZipStatus status = read_at(archive, entry.local_header_offset, local, sizeof local); status != ZipStatus::ok) {
    return fail(reader, status);
  }
  if (get32(local) != local_header_signature) return fail(reader, ZipStatus::broken);
  // The lengths come from the local header, whose extra field may differ from the directory's. A
  // header at 1000 with a 19-byte name and 28 extra bytes puts the data at 1077.
  reader.next_input = entry.local_header_offset + 30 + get16(local + 26) + get16(local + 28);
  reader.input_left = entry.compressed_size;
  if (reader.next_input > archive.file_size || reader.input_left > archive.file_size - reader.next_input) {
    return fail(reader, ZipStatus::broken);
  }
  // Stored entries need it too, since read_zip_entry chooses the path by its `deflated` flag.
  if (reader.inflater == nullptr) reader.inflater.reset(new ZipInflater);
  ZipInflater& inflater = *reader.inflater;
  inflater.deflated = entry.method == 8;
  inflater.stream_ended = false;
  if (inflater.deflated) {
    // With a constant window size and a stream set up here, the one way these calls can fail
    // is the lack of memory for the inflater's state.
    if (inflater.stream_ready) {
      if (inflateReset(&inflater.stream) != Z_OK) throw std::bad_alloc();
    } else {
      inflater.stream = z_stream{};
      // Negative window bits select raw deflate, which is what ZIP holds: no zlib header or
      // checksum, hence the CRC kept by the reader.
      if (inflateInit2(&inflater.stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
      inflater.stream_ready = true;
    }
    // Drops packed bytes left from an earlier entry that was not read to its end.
    inflater.stream.avail_in = 0;
  }
  return ZipStatus::ok;
}

long long read_zip_entry(ZipEntryReader& reader, char* buffer, std::size_t size) {
  if (reader.status != ZipStatus::ok) return -1;
  if (reader.ended || size == 0) return 0;
  // Never more than the directory promised: the cap is checked against that promise.
  const std::uint64_t left = reader.entry->size - reader.produced;
  // Asking for one byte beyond the promise exposes an overlong stream. With size 10 and 10
  // produced, one more byte is requested: none leads to the final check, while one makes
  // `produced` 11 and fails below.
  const long long count = reader.inflater->deflated
                              ? read_deflated(reader, buffer, std::min<std::uint64_t>(size, left + 1))
                              : read_stored(reader, buffer, size);
  if (count <= 0) return count;
  reader.produced += static_cast<std::uint64_t>(count);
  if (reader.produced > reader.entry->size) {
    // Larger declared sizes were refused at the start, so `too_large` arises here only for an
    // entry declaring exactly the cap.
    fail(reader, reader.produced > max_inflated_bytes ? ZipStatus::too_large : ZipStatus::broken);
    return -1;
  }
  reader.crc = static_cast<std::uint32_t>(crc32(reader.crc, reinterpret_cast<const Bytef*>(buffer),
                                                static_cast<uInt>(count)));
  return count;
}

// `context` must be a reader already started. After -1 the reason is in that reader's status, not
// in the consumer's.
long long fill_from_zip_entry(void* context, char* buffer, std::size_t size) {
  return read_zip_entry(*static_cast<ZipEntryReader*>(context), buffer, size);
}

}  // namespace pricetrack::workbook
