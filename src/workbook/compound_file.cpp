/*
 * Reads streams out of a compound file by sector, without loading the file whole. Opening goes in
 * a fixed order because each step needs the one before: the header gives the sector size and
 * count, then come the allocation table, the directory chain, the mini table, and last the root
 * entry, which locates the mini stream. Finding a stream walks the directory and turns its entry
 * into a list of sectors or, for a small stream, a copy in memory; read_stream then serves byte
 * ranges from either. Reads of the source all go through read_exact, which keeps them within its
 * size and records its error number.
 */
#include "workbook/compound_file.h"

#include <algorithm>
#include <cstring>

#include "workbook/little_endian.h"

namespace pricetrack::workbook {
namespace {

constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
constexpr std::uint32_t highest_sector = 0xFFFFFFFA;
constexpr std::uint32_t no_entry = 0xFFFFFFFF;
constexpr std::size_t header_size = 512;
constexpr std::size_t header_difat_entries = 109;
constexpr std::size_t directory_entry_size = 128;

// Valid once check_header has set the shift: 9 gives 512 bytes, 12 gives 4096.
std::uint32_t sector_size(const CompoundFile& file) { return 1u << file.sector_shift; }

// Reads exactly `size` bytes at `offset` of the file.
CompoundStatus read_exact(CompoundFile& file, std::uint64_t offset, char* buffer, std::size_t size) {
  // Compared by subtraction because `offset + size` could wrap round and pass the test.
  if (offset > file.source.size || size > file.source.size - offset) {
    return CompoundStatus::damaged;
  }
  while (size > 0) {
    std::size_t got = 0;
    if (const int error = file.source.read_at(file.source.context, offset, buffer, size, got); error != 0) {
      file.error = error;
      return CompoundStatus::read_failed;
    }
    // The source ended before the size it declared. Without this test a read that returns nothing
    // would loop forever.
    if (got == 0) return CompoundStatus::damaged;
    offset += got;
    buffer += got;
    size -= got;
  }
  return CompoundStatus::ok;
}

// Sector 0 starts one whole sector into the file, after the header's, hence the + 1: with 512-byte
// sectors, sector 2 is at 1536. A last sector cut short by the end of the file counts in
// `file_sectors`, but reading it whole here is `damaged`.
CompoundStatus read_sector(CompoundFile& file, std::uint32_t sector, char* buffer) {
  if (sector >= file.file_sectors) return CompoundStatus::damaged;
  const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) << file.sector_shift;
  return read_exact(file, offset, buffer, sector_size(file));
}

// The sectors of a chain from `first`, at most `wanted` of them (all when `wanted` is 0). A
// chain that runs longer than there are sectors has come round to a sector twice.
CompoundStatus follow_chain(const std::vector<std::uint32_t>& table, std::uint32_t limit,
                            std::uint32_t first, std::uint64_t wanted,
                            std::vector<std::uint32_t>& chain) {
  chain.clear();
  std::uint32_t sector = first;
  while (sector != end_of_chain) {
    // Enough sectors were found; what the table says after them is not looked at, so a chain
    // longer than the stream's size needs is accepted.
    if (wanted != 0 && chain.size() == wanted) return CompoundStatus::ok;
    // `limit` bounds both the sector numbers and the chain's length. With a limit of 10, a chain
    // 3, 4, 3, 4 and so on collects ten entries and is then refused.
    if (sector > highest_sector || sector >= table.size() || sector >= limit ||
        chain.size() >= limit) {
      return CompoundStatus::damaged;
    }
    chain.push_back(sector);
    sector = table[sector];
  }
  // The chain ended early. read_stream indexes the sector list by offset without a check of its
  // own, so a list too short for the stream's size must not get through.
  if (wanted != 0 && chain.size() < wanted) return CompoundStatus::damaged;
  return CompoundStatus::ok;
}

// Only two pairs are accepted: major version 3 with 512-byte sectors and 4 with 4096-byte ones.
// Mini sectors must be 64 bytes. Later code counts on these sizes, for instance to fit whole
// directory entries into a sector.
CompoundStatus check_header(const char* header, CompoundFile& file) {
  if (std::memcmp(header, compound_signature.data(), compound_signature.size()) != 0) {
    return CompoundStatus::damaged;
  }
  const std::uint16_t major = get16(header + 0x1A);
  const std::uint16_t shift = get16(header + 0x1E);
  if (get16(header + 0x1C) != 0xFFFE) return CompoundStatus::damaged;
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) {
    return CompoundStatus::damaged;
  }
  file.major_version_3 = major == 3;
  file.sector_shift = shift;
  file.mini_sector_shift = get16(header + 0x20);
  if (file.mini_sector_shift != 6) return CompoundStatus::damaged;
  file.mini_stream_cutoff = get32(header + 0x38);
  // The subtraction below would wrap for a file smaller than its header sector.
  if (file.source.size < sector_size(file)) return CompoundStatus::damaged;
  // Rounds up, so a sector that is only partly in the file counts: 1600 bytes with 512-byte
  // sectors give (1600 - 512 + 511) >> 9 = 3. The last one holds just 64 bytes, which may still be
  // the tail of a stream.
  const std::uint64_t sectors =
      (file.source.size - sector_size(file) + sector_size(file) - 1) >> file.sector_shift;
  file.file_sectors = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, highest_sector));
  return CompoundStatus::ok;
}

// The sectors that hold the allocation table: the header's list, then the chain of extra
// list sectors, each ending with the number of the next.
CompoundStatus read_fat_sector_list(CompoundFile& file, const char* header,
                                    std::vector<std::uint32_t>& fat_sectors) {
  const std::uint32_t fat_count = get32(header + 0x2C);
  // An allocation table cannot take more sectors than the file has; checked before the count is
  // used to reserve memory.
  if (fat_count > file.file_sectors) return CompoundStatus::damaged;
  fat_sectors.reserve(fat_count);
  for (std::size_t i = 0; i < header_difat_entries && fat_sectors.size() < fat_count; ++i) {
    fat_sectors.push_back(get32(header + 0x4C + 4 * i));
  }
  // The last entry of a list sector is the link to the next, which leaves 127 of 128 in a 512-byte
  // sector. A table of 200 sectors takes 109 from the header and 91 from the first list sector.
  const std::uint32_t per_sector = sector_size(file) / 4 - 1;
  std::vector<char> sector(sector_size(file));
  std::uint32_t next = get32(header + 0x44);
  std::uint32_t steps = 0;
  while (fat_sectors.size() < fat_count) {
    // These sectors are linked by their own last entry, not through the allocation table, so
    // follow_chain cannot guard them and a loop is caught by counting steps.
    if (++steps > file.file_sectors) return CompoundStatus::damaged;
    const CompoundStatus status = read_sector(file, next, sector.data());
    if (status != CompoundStatus::ok) return status;
    for (std::uint32_t i = 0; i < per_sector && fat_sectors.size() < fat_count; ++i) {
      fat_sectors.push_back(get32(sector.data() + 4 * i));
    }
    next = get32(sector.data() + 4 * per_sector);
  }
  return CompoundStatus::ok;
}

// The position in `file.fat` is the sector number, so the table's sectors must be appended in list
// order: with 512-byte sectors the second one holds entries 128 to 255.
CompoundStatus read_fat(CompoundFile& file, const char* header) {
  std::vector<std::uint32_t> fat_sectors;
  CompoundStatus status = read_fat_sector_list(file, header, fat_sectors);
  if (status != CompoundStatus::ok) return status;
  const std::uint32_t per_sector = sector_size(file) / 4;
  std::vector<char> sector(sector_size(file));
  file.fat.clear();
  file.fat.reserve(static_cast<std::size_t>(fat_sectors.size()) * per_sector);
  for (const std::uint32_t fat_sector : fat_sectors) {
    status = read_sector(file, fat_sector, sector.data());
    if (status != CompoundStatus::ok) return status;
    for (std::uint32_t i = 0; i < per_sector; ++i) {
      file.fat.push_back(get32(sector.data() + 4 * i));
    }
  }
  return CompoundStatus::ok;
}

// Reads the whole of a chain of sectors into `table` as 32-bit entries.
CompoundStatus read_table_chain(CompoundFile& file, std::uint32_t first, std::uint32_t count,
                                std::vector<std::uint32_t>& table) {
  table.clear();
  // A file without small streams has no mini table; that is an empty table, not damage.
  if (count == 0 || first == end_of_chain) return CompoundStatus::ok;
  if (count > file.file_sectors) return CompoundStatus::damaged;
  std::vector<std::uint32_t> chain;
  CompoundStatus status = follow_chain(file.fat, file.file_sectors, first, count, chain);
  if (status != CompoundStatus::ok) return status;
  std::vector<char> sector(sector_size(file));
  for (const std::uint32_t number : chain) {
    status = read_sector(file, number, sector.data());
    if (status != CompoundStatus::ok) return status;
    for (std::uint32_t i = 0; i < sector_size(file) / 4; ++i) {
      table.push_back(get32(sector.data() + 4 * i));
    }
  }
  return CompoundStatus::ok;
}

// One directory entry as stored. `left` and `right` lead to siblings in the same storage, `child`
// to the tree of entries inside it; `no_entry` means there is none.
struct DirectoryEntry {
  std::u16string name;
  std::uint8_t type = 0;
  std::uint32_t left = no_entry;
  std::uint32_t right = no_entry;
  std::uint32_t child = no_entry;
  std::uint32_t start = 0;
  std::uint64_t size = 0;
};

// Reads just the entry's 128 bytes, not its sector. With 512-byte sectors entry 6 is in the second
// sector of the directory chain, 256 bytes in. It needs `directory_chain`, so it works only after
// open_tables has followed that.
CompoundStatus read_directory_entry(CompoundFile& file, std::uint32_t index,
                                    DirectoryEntry& entry) {
  const std::uint32_t per_sector = sector_size(file) / directory_entry_size;
  const std::uint32_t chain_index = index / per_sector;
  if (chain_index >= file.directory_chain.size()) return CompoundStatus::damaged;
  const std::uint64_t offset =
      ((static_cast<std::uint64_t>(file.directory_chain[chain_index]) + 1) << file.sector_shift) +
      static_cast<std::uint64_t>(index % per_sector) * directory_entry_size;
  char raw[directory_entry_size];
  const CompoundStatus status = read_exact(file, offset, raw, sizeof raw);
  if (status != CompoundStatus::ok) return status;
  // The length comes from the file and is capped at the 64 bytes of the name field. The loop also
  // stops at a zero unit and ignores an odd last byte.
  const std::uint16_t name_bytes = std::min<std::uint16_t>(get16(raw + 0x40), 64);
  entry.name.clear();
  for (std::uint16_t i = 0; i + 1 < name_bytes; i += 2) {
    const char16_t unit = static_cast<char16_t>(get16(raw + i));
    if (unit == 0) break;
    entry.name.push_back(unit);
  }
  entry.type = static_cast<std::uint8_t>(raw[0x42]);
  entry.left = get32(raw + 0x44);
  entry.right = get32(raw + 0x48);
  entry.child = get32(raw + 0x4C);
  entry.start = get32(raw + 0x74);
  // In version 3 files the upper half of the size is left out, as it may hold leftover bytes.
  entry.size = static_cast<std::uint64_t>(get32(raw + 0x78)) |
               (file.major_version_3 ? 0 : static_cast<std::uint64_t>(get32(raw + 0x7C)) << 32);
  return CompoundStatus::ok;
}

// Folds only a to z; other letters, Cyrillic ones for instance, must match exactly.
bool same_name(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

CompoundStatus open_tables(CompoundFile& file) {
  char header[header_size];
  CompoundStatus status = read_exact(file, 0, header, sizeof header);
  if (status != CompoundStatus::ok) return status;
  status = check_header(header, file);
  if (status == CompoundStatus::ok) status = read_fat(file, header);
  if (status == CompoundStatus::ok) {
    status = follow_chain(file.fat, file.file_sectors, get32(header + 0x30), 0,
                          file.directory_chain);
  }
  // The root entry is entry 0, so a directory without sectors cannot be used.
  if (status == CompoundStatus::ok && file.directory_chain.empty()) {
    status = CompoundStatus::damaged;
  }
  if (status == CompoundStatus::ok) {
    status = read_table_chain(file, get32(header + 0x3C), get32(header + 0x40), file.mini_fat);
  }
  if (status != CompoundStatus::ok) return status;
  DirectoryEntry root;
  status = read_directory_entry(file, 0, root);
  if (status != CompoundStatus::ok) return status;
  if (root.type != 5) return CompoundStatus::damaged;
  file.root_size = root.size;
  // No mini stream: `root_chain` stays empty, and a small stream that is not empty will be refused
  // as `damaged` when it is resolved.
  if (root.size == 0) return CompoundStatus::ok;
  if (root.size > file.source.size) return CompoundStatus::damaged;
  return follow_chain(file.fat, file.file_sectors, root.start,
                      (root.size + sector_size(file) - 1) >> file.sector_shift, file.root_chain);
}

// The entry named `name` among the children of the root storage, which form a tree of
// siblings: walked with a stack, each step counted against the number of entries.
CompoundStatus find_root_entry(CompoundFile& file, std::u16string_view name,
                               DirectoryEntry& found, bool& present) {
  present = false;
  DirectoryEntry entry;
  CompoundStatus status = read_directory_entry(file, 0, entry);
  if (status != CompoundStatus::ok) return status;
  const std::uint64_t entry_count = static_cast<std::uint64_t>(file.directory_chain.size()) *
                                    (sector_size(file) / directory_entry_size);
  std::vector<std::uint32_t> pending;
  if (entry.child != no_entry) pending.push_back(entry.child);
  std::uint64_t steps = 0;
  while (!pending.empty()) {
    const std::uint32_t index = pending.back();
    pending.pop_back();
    // A sound tree visits each entry at most once, so more steps than entries means that its links
    // form a loop.
    if (index >= entry_count || ++steps > entry_count) return CompoundStatus::damaged;
    status = read_directory_entry(file, index, entry);
    if (status != CompoundStatus::ok) return status;
    // Type 2 is a stream; a storage of the same name is passed over, and its children are not
    // searched.
    if (entry.type == 2 && same_name(entry.name, name)) {
      found = entry;
      present = true;
      return CompoundStatus::ok;
    }
    // Both siblings are followed whatever the name, so the search does not depend on the tree
    // being sorted.
    if (entry.left != no_entry) pending.push_back(entry.left);
    if (entry.right != no_entry) pending.push_back(entry.right);
  }
  return CompoundStatus::ok;
}

// Copies a stream held in the mini stream into memory, mini sector by mini sector.
CompoundStatus load_mini_stream(CompoundFile& file, const DirectoryEntry& entry,
                                CompoundStream& stream) {
  const std::uint32_t mini_size = 1u << file.mini_sector_shift;
  // Mini sector numbers are limited by what the root's mini stream holds, not by the size of the
  // file.
  const std::uint64_t mini_sectors = file.root_size >> file.mini_sector_shift;
  std::vector<std::uint32_t> chain;
  CompoundStatus status =
      follow_chain(file.mini_fat, static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                      mini_sectors, highest_sector)),
                   entry.start, (entry.size + mini_size - 1) >> file.mini_sector_shift, chain);
  if (status != CompoundStatus::ok) return status;
  // The mini stream is itself read as an ordinary stream over the root's sectors. `in_memory`
  // stays false here, so read_stream goes to the file.
  CompoundStream root;
  root.size = file.root_size;
  root.sectors = file.root_chain;
  stream.bytes.resize(static_cast<std::size_t>(entry.size));
  std::uint64_t done = 0;
  for (const std::uint32_t mini : chain) {
    // A stream of 150 bytes has (150 + 63) >> 6 = 3 mini sectors, copied as pieces of 64, 64 and
    // 22 bytes.
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(
        mini_size, entry.size - done));
    status = read_stream(file, root, static_cast<std::uint64_t>(mini) << file.mini_sector_shift,
                         stream.bytes.data() + done, piece);
    if (status != CompoundStatus::ok) return status;
    done += piece;
  }
  stream.in_memory = true;
  return CompoundStatus::ok;
}

// Overwrites whatever `stream` held before. An empty stream gets no sectors and no bytes, and
// read_stream then accepts only reads of size 0.
CompoundStatus resolve_stream(CompoundFile& file, const DirectoryEntry& entry,
                              CompoundStream& stream) {
  stream.name = entry.name;
  stream.size = entry.size;
  stream.sectors.clear();
  stream.bytes.clear();
  stream.in_memory = false;
  if (entry.size == 0) return CompoundStatus::ok;
  // Checked before memory is taken for the size, which comes from the file.
  if (entry.size > file.source.size) return CompoundStatus::damaged;
  // With a cutoff of 4096, a stream of 4095 bytes is in the mini stream and one of 4096 has
  // sectors of its own. The start number counts in a different table in each case.
  if (entry.size < file.mini_stream_cutoff) return load_mini_stream(file, entry, stream);
  return follow_chain(file.fat, file.file_sectors, entry.start,
                      (entry.size + sector_size(file) - 1) >> file.sector_shift, stream.sectors);
}

}  // namespace

bool has_compound_signature(std::string_view head) {
  // A `head` shorter than the signature compares unequal.
  return head.substr(0, compound_signature.size()) == compound_signature;
}

// Drops everything `file` held before. The source is copied with its `context` pointer, so what
// that points to must last as long as streams are read through `file`.
CompoundStatus open_compound_file(const ByteSource& source, CompoundFile& file) {
  file = CompoundFile{};
  file.source = source;
  return open_tables(file);
}

CompoundStatus find_root_stream(CompoundFile& file, std::u16string_view name,
                                CompoundStream& stream) {
  DirectoryEntry entry;
  bool present = false;
  const CompoundStatus status = find_root_entry(file, name, entry, present);
  if (status != CompoundStatus::ok) return status;
  // Says that the stream asked for is absent, whatever its name; damage met during the search
  // comes back as its own status.
  if (!present) return CompoundStatus::no_workbook;
  return resolve_stream(file, entry, stream);
}

CompoundStatus find_workbook_stream(CompoundFile& file, CompoundStream& stream, bool& is_book) {
  is_book = false;
  const CompoundStatus status = find_root_stream(file, u"Workbook", stream);
  // Only an absent "Workbook" leads on to "Book"; damage or a failed read is returned at once.
  // `is_book` means something only with `ok`, as it is also true when neither was found.
  if (status != CompoundStatus::no_workbook) return status;
  is_book = true;
  return find_root_stream(file, u"Book", stream);
}

// `stream` must have been resolved against this same `file`, since its sector numbers mean nothing
// in another.
CompoundStatus read_stream(CompoundFile& file, const CompoundStream& stream,
                           std::uint64_t offset, char* buffer, std::size_t size) {
  if (offset > stream.size || size > stream.size - offset) return CompoundStatus::damaged;
  if (stream.in_memory) {
    std::memcpy(buffer, stream.bytes.data() + offset, size);
    return CompoundStatus::ok;
  }
  const std::uint32_t whole = sector_size(file);
  while (size > 0) {
    // Sectors that follow each other in the file are read in one call.
    const std::size_t index = static_cast<std::size_t>(offset >> file.sector_shift);
    const std::size_t inner = static_cast<std::size_t>(offset & (whole - 1));
    const std::uint32_t first = stream.sectors[index];
    std::size_t run = 1;
    // With 512-byte sectors {7, 8, 20}, 1000 bytes from offset 100 start in sector 7. Sector 8
    // follows it and 20 does not, so the first call reads 2 * 512 - 100 = 924 bytes at 4196 and
    // the second takes 76 from sector 20. The last condition ends the run once it covers the
    // request.
    while (index + run < stream.sectors.size() && stream.sectors[index + run] == first + run &&
           run * whole - inner < size) {
      ++run;
    }
    const std::size_t piece = std::min(size, run * whole - inner);
    const std::uint64_t at = ((static_cast<std::uint64_t>(first) + 1) << file.sector_shift) + inner;
    const CompoundStatus status = read_exact(file, at, buffer, piece);
    if (status != CompoundStatus::ok) return status;
    offset += piece;
    buffer += piece;
    size -= piece;
  }
  return CompoundStatus::ok;
}

}  // namespace pricetrack::workbook
