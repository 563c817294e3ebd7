// The keyed merge of `-a` and `-c`: the lines of every input file, filed by name into one
// record per distinct name with one value per input file, handed out in ascending byte order.
// Names live in one arena and are found through a hash index, so that a name already known
// costs no allocation; since input files mostly list the same names in the same order, the
// record after the previous line's is tried before the index.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "files_functions/files_functions.h"
#include "platform/line_reader.h"
#include "status/exit_code.h"

namespace pricetrack {

// An average file needs only each name's sum and count of non-zero values; a result table
// keeps every value.
enum class MergeKind { average, table };

// The running average of one name. A name that comes again in the same file replaces its
// value from that file, so the last value of each file is kept.
struct AverageSlot {
  std::int64_t sum = 0;
  std::int32_t nonzero = 0;
  std::int32_t last_file = -1;
  std::int32_t last_value = 0;
};

// One record per distinct name.
struct MergeRecord {
  const char* name = nullptr;  // followed by `name_padding` readable bytes
  std::uint32_t name_length = 0;
  std::uint32_t hash = 0;
  bool plain = false;  // no comma and no leading quote: a line gives this name exactly when it
                       // begins with the name followed by a comma
  // Whether the tool writes the name between double quotes. The name is stored as the tool
  // writes it at the start of a line, quotes and comma included, so that the usual line of the
  // name is told by one comparison: `usual_start` and `usual_start_length`.
  std::uint8_t quoted = 0;

  std::string_view name_view() const { return {name, name_length}; }
  const char* usual_start() const { return name - quoted; }
  std::size_t usual_start_length() const { return name_length + 1 + 2 * std::size_t{quoted}; }
};

// Bytes after every stored name that may be read, so that names compare 16 bytes at a time.
inline constexpr std::size_t name_padding = 16;

inline constexpr std::uint32_t no_record = ~std::uint32_t{0};

struct FreeDeleter {
  void operator()(void* memory) const { std::free(memory); }
};

struct NameFiles {
  std::int32_t first = -1;
  std::int32_t second = -1;
};

struct MergeTable {
  MergeKind kind = MergeKind::average;
  std::size_t files_count = 0;
  std::vector<MergeRecord> records;
  std::vector<std::uint32_t> index;  // open addressing: record number + 1, 0 for a free place

  // The records in the order the files list them, as one chain: a record new to a file is put
  // after the record of the line before it, so that a name some files lack, or first met in a
  // later file, still stands where the files put it, and the next line's record is found by
  // following the chain instead of by the index. `no_record` ends the chain.
  std::uint32_t first_in_file_order = no_record;
  std::vector<std::uint32_t> next_in_file_order;

  // Names, back to back in blocks that never move.
  std::vector<std::unique_ptr<char[]>> name_blocks;
  std::size_t name_block_used = 0;
  std::size_t name_block_size = 0;

  std::vector<AverageSlot> averages;  // MergeKind::average, one per record

  // The first two input files (their slots, -1 for none) that brought in a name outside ASCII
  // that is valid UTF-8, and that is not: the names of one supplier saved in two sets never
  // match, so each of them would get two rows.
  NameFiles utf8_names;
  NameFiles other_names;

  // MergeKind::table: the values in tiles of `records_per_tile` records, each tile holding one
  // column per input file, so that reading a file writes its column in order. Tiles come from
  // the system zero-filled, and untouched parts cost no memory (beyond the large pages that
  // hold written parts: at most the whole table).
  std::vector<std::unique_ptr<std::int32_t[], FreeDeleter>> tiles;
  std::size_t records_per_tile = 0;  // a power of two
  int tile_shift = 0;                // its logarithm
};

// Reads every file of the chain and files its lines; bad_input when a file cannot be read
// (reported). Throws std::bad_alloc when no memory is left.
ExitCode merge_files(FileChain& chain, MergeKind kind, MergeTable& table);

// Two input files whose names are in different sets, one with UTF-8 names and one with names in
// another set; false, with both -1, when the inputs do not differ so.
bool files_in_different_charsets(const MergeTable& table, std::int32_t& utf8_file, std::int32_t& other_file);

// The records in ascending unsigned byte order of their names. Throws std::bad_alloc.
std::vector<std::uint32_t> records_in_name_order(const MergeTable& table);

// The mean of a name's non-zero values, truncated toward zero; 0 when there is none.
std::int32_t average_of(const AverageSlot& slot);

// The value that input file `slot` gave record `record` (0 when it gave none).
inline std::int32_t& value_at(const MergeTable& table, std::uint32_t record, std::size_t slot) {
  return table.tiles[record >> table.tile_shift]
                    [(slot << table.tile_shift) + (record & (table.records_per_tile - 1))];
}

}  // namespace pricetrack
