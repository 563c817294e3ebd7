#include "create_result/merge.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "keyed_files/keyed_files.h"
#include "messages/list_text.h"
#include "messages/messages.h"
#include "platform/console.h"
#include "platform/large_memory.h"
#include "status/reports.h"

namespace pricetrack {
namespace {

constexpr std::size_t name_block_bytes = std::size_t{1} << 20;
constexpr std::size_t tile_bytes = std::size_t{4} << 20;

// The bits of the first `count` bytes (1 to 7) of a word read from memory.
std::uint64_t bytes_mask(std::size_t count) {
  if constexpr (std::endian::native == std::endian::little) return ~std::uint64_t{0} >> (64 - 8 * count);
  return ~(~std::uint64_t{0} >> (8 * count));
}

// Whether the first `length` bytes of `a` and `b` are equal; both are followed by at least
// sixteen readable bytes, so the last piece may run past them. Most names take one or two
// pieces of 16 bytes.
bool same_bytes(const char* a, const char* b, std::size_t length) {
#if defined(__SSE2__)
  for (;; length -= 16, a += 16, b += 16) {
    const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(left, right)));
    if (length <= 16) return (~equal & ((1u << length) - 1)) == 0;
    if (equal != 0xFFFF) return false;
  }
#else
  for (; length >= 8; length -= 8, a += 8, b += 8) {
    std::uint64_t word_a;
    std::uint64_t word_b;
    std::memcpy(&word_a, a, 8);
    std::memcpy(&word_b, b, 8);
    if (word_a != word_b) return false;
  }
  if (length == 0) return true;
  std::uint64_t word_a;
  std::uint64_t word_b;
  std::memcpy(&word_a, a, 8);
  std::memcpy(&word_b, b, 8);
  return ((word_a ^ word_b) & bytes_mask(length)) == 0;
#endif
}

// Reads whole 8-byte words: a name lies in a line, which is followed by `line_padding`
// readable bytes, so the last word may run past the name; its extra bytes are masked off.
std::uint32_t hash_name(std::string_view name) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
  const char* bytes = name.data();
  std::size_t left = name.size();
  while (left >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
    bytes += 8;
    left -= 8;
  }
  std::uint64_t tail = 0;
  if (left != 0) {
    std::memcpy(&tail, bytes, 8);
    tail &= bytes_mask(left);
  }
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 29;
  return static_cast<std::uint32_t>(hash);
}

// Stores the name as a line of the tool's begins with it: `"name",` when `quoted`, else `name,`;
// gives where the name itself starts.
const char* store_name(MergeTable& table, std::string_view name, bool quoted) {
  const std::size_t stored_size = name.size() + (quoted ? 3 : 1);
  if (table.name_blocks.empty() || table.name_block_used + stored_size > table.name_block_size) {
    table.name_block_size = std::max(name_block_bytes, stored_size);
    table.name_blocks.push_back(std::make_unique<char[]>(table.name_block_size + name_padding));
    table.name_block_used = 0;
  }
  char* stored = table.name_blocks.back().get() + table.name_block_used;
  if (quoted) *stored++ = '"';
  if (!name.empty()) std::memcpy(stored, name.data(), name.size());
  if (quoted) stored[name.size()] = '"';
  stored[name.size() + (quoted ? 1 : 0)] = ',';
  table.name_block_used += stored_size;
  return stored;
}

void grow_index(MergeTable& table) {
  std::vector<std::uint32_t> grown(table.index.empty() ? 1024 : table.index.size() * 2, 0);
  const std::size_t mask = grown.size() - 1;
  for (std::uint32_t record = 0; record < table.records.size(); ++record) {
    std::size_t place = table.records[record].hash & mask;
    while (grown[place] != 0) place = (place + 1) & mask;
    grown[place] = record + 1;
  }
  table.index.swap(grown);
}

// The record after `record` in file order; the first one after `no_record`.
inline std::uint32_t next_in_file_order(const MergeTable& table, std::uint32_t record) {
  return record == no_record ? table.first_in_file_order : table.next_in_file_order[record];
}

// Keeps the first two files that bring in a name of a set; a file's names come all before the
// next file's, so the slots come in order.
void note_name_file(NameFiles& files, std::int32_t slot) {
  if (files.first == -1) {
    files.first = slot;
  } else if (files.second == -1 && slot != files.first) {
    files.second = slot;
  }
}

// Adds the record of a new name after `previous` in file order and gives it. Throws
// std::bad_alloc, as the containers do, when the system has no memory for its tile.
std::uint32_t add_record(MergeTable& table, std::string_view name, std::uint32_t hash, std::uint32_t previous,
                         std::int32_t slot) {
  // Only a name new to the table tells its set: a name other files share was told by the first.
  if (has_non_ascii(name)) note_name_file(is_utf8_text(name) ? table.utf8_names : table.other_names, slot);
  const auto record = static_cast<std::uint32_t>(table.records.size());
  table.next_in_file_order.push_back(next_in_file_order(table, previous));
  (previous == no_record ? table.first_in_file_order : table.next_in_file_order[previous]) = record;
  const bool plain = name.find(',') == std::string_view::npos && (name.empty() || name.front() != '"');
  const bool quoted = name_needs_quotes(name);
  table.records.push_back({store_name(table, name, quoted), static_cast<std::uint32_t>(name.size()), hash, plain,
                           static_cast<std::uint8_t>(quoted ? 1 : 0)});
  if (table.kind == MergeKind::average) {
    table.averages.emplace_back();
  } else if (record % table.records_per_tile == 0) {
    const std::size_t tile_values = table.records_per_tile * table.files_count;
    void* tile = std::calloc(tile_values, sizeof(std::int32_t));
    std::unique_ptr<std::int32_t[], FreeDeleter> owned(static_cast<std::int32_t*>(tile));
    if (owned == nullptr) throw std::bad_alloc();
    // Every input file writes its column of each tile, so that with the usual inputs all of a
    // tile is written: large pages spare most of the page faults.
    advise_large_pages(tile, tile_values * sizeof(std::int32_t));
    table.tiles.push_back(std::move(owned));
  }
  return record;
}

// The record of `name`, made after `previous` in file order when the name is new. Throws
// std::bad_alloc.
std::uint32_t find_record(MergeTable& table, std::string_view name, std::uint32_t previous, std::int32_t slot) {
  if ((table.records.size() + 1) * 2 > table.index.size()) grow_index(table);
  const std::uint32_t hash = hash_name(name);
  const std::size_t mask = table.index.size() - 1;
  std::size_t place = hash & mask;
  while (const std::uint32_t entry = table.index[place]) {
    const MergeRecord& known = table.records[entry - 1];
    if (known.hash == hash && known.name_length == name.size() &&
        same_bytes(known.name, name.data(), name.size())) {
      return entry - 1;
    }
    place = (place + 1) & mask;
  }
  const std::uint32_t record = add_record(table, name, hash, previous, slot);
  table.index[place] = record + 1;
  return record;
}

// The value of file `slot` counted into a name's average: a second line of the name in the same
// file replaces the first one's value.
inline void add_to_average(AverageSlot& average, std::int32_t slot, std::int32_t value) {
  if (average.last_file == slot) {
    average.sum -= average.last_value;
    average.nonzero -= average.last_value != 0 ? 1 : 0;
  }
  average.sum += value;
  average.nonzero += value != 0 ? 1 : 0;
  average.last_file = slot;
  average.last_value = value;
}

inline void file_value(MergeTable& table, std::uint32_t record, std::int32_t slot, std::int32_t value) {
  if (table.kind == MergeKind::table) {
    value_at(table, record, static_cast<std::size_t>(slot)) = value;
    return;
  }
  add_to_average(table.averages[record], slot, value);
}

// Bits set in every byte of a little-endian word that is not a digit, and maybe in the bytes
// after it: a byte is a digit when its high nibble is 3 and adding 6 does not carry out of its
// low nibble, and a carry out of a non-digit may spoil the bytes after it. Only the lowest set
// bit is meaningful.
inline std::uint64_t non_digit_bits(std::uint64_t word) {
  constexpr std::uint64_t high_nibbles = 0xF0F0F0F0F0F0F0F0ull;
  constexpr std::uint64_t zeros = 0x3030303030303030ull;
  return ((word & high_nibbles) ^ zeros) | (((word + 0x0606060606060606ull) & high_nibbles) ^ zeros);
}

// Up to eight plain digits at `text` (followed by at least eight readable bytes), read as one
// word: their count, 0 when the text does not begin with a digit or holds more than eight.
inline std::size_t read_plain_digits(const char* text, std::size_t available, std::int32_t& value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    std::memcpy(&word, text, 8);
    constexpr std::uint64_t zeros = 0x3030303030303030ull;
    const std::uint64_t not_digits = non_digit_bits(word);
    std::size_t digits = not_digits == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(not_digits)) / 8;
    digits = std::min(digits, available);
    const bool ends_within_word =
        digits < 8 || available == 8 || static_cast<unsigned char>(text[8]) - unsigned{'0'} >= 10;
    if (digits == 0 || !ends_within_word) return 0;
    // Right-align the digits in an eight-digit field padded with zeros.
    word <<= 8 * (8 - digits);
    if (digits < 8) word |= zeros >> (8 * digits);
    value = static_cast<std::int32_t>(eight_digits_value(word - zeros));
    return digits;
  }
  return 0;
}

// The value after a name's comma, in a line followed by `line_padding` readable bytes.
std::int32_t value_after_comma(std::string_view text) {
  std::int32_t value = 0;
  if (read_plain_digits(text.data(), text.size(), value) > 0) return value;
  return leading_number(text);
}

// Whether `line` names `record`: for a plain name, the line begins with it and a comma. The
// line is followed by at least eight readable bytes.
bool begins_with_name_of(const MergeRecord& record, std::string_view line) {
  return record.plain && line.size() > record.name_length && line[record.name_length] == ',' &&
         same_bytes(line.data(), record.name, record.name_length);
}

// The length of the line `text` begins with when it is the usual line of `record`: its name,
// plain or between double quotes, a comma, plain digits and the line end; 0 otherwise. A quoted
// name followed by `",` and digits alone reads back as that name whatever it holds, since only
// the last `",` of a line closes it. `text` is followed by at least eight readable bytes.
inline std::size_t usual_line_of(const MergeRecord& record, std::string_view text, std::int32_t& value) {
  const std::size_t quoted = !text.empty() && text.front() == '"' ? 1 : 0;
  if (quoted == 0 && !record.plain) return 0;
  const std::size_t name_end = quoted + record.name_length;
  const std::size_t value_start = name_end + 1 + quoted;
  if (value_start >= text.size() || text[value_start - 1] != ',' || (quoted != 0 && text[name_end] != '"') ||
      !same_bytes(text.data() + quoted, record.name, record.name_length)) {
    return 0;
  }
  const std::size_t end =
      value_start + read_plain_digits(text.data() + value_start, text.size() - value_start, value);
  const std::size_t line_end = end < text.size() && text[end] == '\r' ? end + 1 : end;
  if (end == value_start || line_end >= text.size() || text[line_end] != '\n') return 0;
  return line_end + 1;
}

// Whether the first `length` bytes of `a` and `b` are equal, as `same_bytes`, in the same steps
// whatever the length up to 48, so that names of many lengths cost the processor no wrong
// guesses.
inline bool same_start_bytes(const char* a, const char* b, std::size_t length) {
#if defined(__SSE2__)
  const auto equal_at = [a, b](std::size_t offset) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + offset)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + offset)));
  };
  if (length < 16) {
    const auto equal = static_cast<unsigned>(_mm_movemask_epi8(equal_at(0)));
    return (~equal & ((1u << length) - 1)) == 0;
  }
  if (length <= 48) {
    // Three pieces of 16 bytes that cover the bytes, overlapping where they are fewer.
    const __m128i equal = _mm_and_si128(_mm_and_si128(equal_at(0), equal_at(std::min<std::size_t>(16, length - 16))),
                                        equal_at(length - 16));
    return _mm_movemask_epi8(equal) == 0xFFFF;
  }
#endif
  return same_bytes(a, b, length);
}

// The value of the line at `line` when it is the usual line of `known`, as the tool writes it:
// the name's usual start, one to seven plain digits and LF or CR LF; `next_line` is then where
// the line after it starts. The line lies in bytes up to `end`, followed by `line_padding`
// readable bytes.
inline bool read_usual_line(const MergeRecord& known, const char* line, const char* end, std::int32_t& value,
                            const char*& next_line) {
  const std::size_t usual_length = known.usual_start_length();
  if (usual_length >= static_cast<std::size_t>(end - line)) return false;
  const char* const digits = line + usual_length;
  std::uint64_t word;
  std::memcpy(&word, digits, 8);
  constexpr std::uint64_t zeros = 0x3030303030303030ull;
  const std::uint64_t not_digits = non_digit_bits(word);
  const auto count = static_cast<std::size_t>(std::countr_zero(not_digits)) / 8;  // 8 for none
  if (count - 1 >= 7) return false;  // no digit, or eight and more: left to the general reading
  const char* feed = digits + count;
  if (const auto after = static_cast<unsigned char>(word >> (8 * count)); after != '\n') {
    if (after != '\r' || feed[1] != '\n') return false;
    ++feed;
  }
  if (feed >= end || !same_start_bytes(line, known.usual_start(), usual_length)) return false;
  // The digits right-aligned in eight places; the bytes after them, and any borrow out of
  // those, are shifted out.
  value = static_cast<std::int32_t>(eight_digits_value((word - zeros) << (8 * (8 - count))));
  next_line = feed + 1;
  return true;
}

// Files the lines at the start of `unread` (the unread bytes of the reader's block, followed by
// `line_padding` readable bytes) for as long as each is the usual line of the record after the
// one before in file order, or of the one after that (a name this file lacks). Gives the bytes
// taken; `previous` becomes the record of the last. Kept out of its caller, so that its loop has
// the registers to itself.
template <MergeKind kind>
[[gnu::noinline]] std::size_t take_usual_lines(MergeTable& table, std::string_view unread, std::int32_t slot,
                                               std::uint32_t& previous) {
  const char* const start = unread.data();
  const char* const end = start + unread.size();
  const char* line = start;
  const MergeRecord* const records = table.records.data();
  const std::uint32_t* const next = table.next_in_file_order.data();
  AverageSlot* const averages = table.averages.data();
  const auto* const tiles = table.tiles.data();
  const int tile_shift = table.tile_shift;
  const std::size_t in_tile = table.records_per_tile - 1;
  const std::size_t column = static_cast<std::size_t>(slot) << tile_shift;
  std::uint32_t record = previous;
  std::uint32_t guess = next_in_file_order(table, record);
  while (guess != no_record) {
    std::int32_t value = 0;
    const char* next_line = nullptr;
    if (!read_usual_line(records[guess], line, end, value, next_line)) {
      guess = next[guess];
      if (guess == no_record || !read_usual_line(records[guess], line, end, value, next_line)) break;
    }
    if constexpr (kind == MergeKind::table) {
      tiles[guess >> tile_shift][column + (guess & in_tile)] = value;
    } else {
      add_to_average(averages[guess], slot, value);
    }
    record = guess;
    guess = next[guess];
    line = next_line;
  }
  previous = record;
  return static_cast<std::size_t>(line - start);
}

ExitCode merge_file(MergeTable& table, LineReader& reader, ChainedInput& file, std::int32_t slot) {
  if (const ExitCode status = reopen_file(file); status != ExitCode::ok) return status;
  start_line_reader(reader, file.input);
  std::uint32_t previous = no_record;  // the record of the line before
  std::uint32_t resumed = no_record;   // the record before the last one looked up by name
  Line line;
  for (;;) {
    if constexpr (std::endian::native == std::endian::little) {
      const std::size_t taken = table.kind == MergeKind::table
                                    ? take_usual_lines<MergeKind::table>(table, unread_bytes(reader), slot, previous)
                                    : take_usual_lines<MergeKind::average>(table, unread_bytes(reader), slot, previous);
      if (taken != 0) skip_bytes(reader, taken);
    }
    // The usual line is taken in place, without a search for its end, when it names one of the
    // next three records in file order (a name or two this file lacks are passed over), or the
    // one after the record before the last look-up (a name after one that other files lack).
    bool taken = false;
    const std::string_view unread = unread_bytes(reader);
    std::uint32_t guess = next_in_file_order(table, previous);
    for (int step = 0; step < 4 && !taken; ++step) {
      if (step == 3) guess = next_in_file_order(table, resumed);
      if (guess == no_record) continue;
      std::int32_t value = 0;
      if (const std::size_t length = usual_line_of(table.records[guess], unread, value)) {
        skip_bytes(reader, length);
        previous = guess;
        file_value(table, guess, slot, value);
        taken = true;
      } else {
        guess = table.next_in_file_order[guess];
      }
    }
    if (taken) continue;
    switch (read_line(reader, line)) {
      case ReadResult::line:
        break;
      case ReadResult::end:
        fs::close_file(file.input);
        return ExitCode::ok;
      case ReadResult::error:
        console::report(msg::read_failed, {file.name}, reader.error);
        return ExitCode::bad_input;
    }
    if (line.text.empty()) continue;  // a blank line is no record
    const std::uint32_t expected = next_in_file_order(table, previous);
    if (expected != no_record && begins_with_name_of(table.records[expected], line.text)) {
      previous = expected;
      file_value(table, expected, slot,
                 value_after_comma(line.text.substr(table.records[expected].name_length + 1)));
      continue;
    }
    const KeyedLine keyed = split_keyed_line(line.text);
    resumed = previous;
    previous = find_record(table, line.text.substr(keyed.name_start, keyed.name_length), previous, slot);
    file_value(table, previous, slot, keyed.value);
  }
}

}  // namespace

ExitCode merge_files(FileChain& chain, MergeKind kind, MergeTable& table) {
  table.kind = kind;
  table.files_count = chain.size();
  table.records_per_tile =
      std::bit_floor(std::max<std::size_t>(1, tile_bytes / (sizeof(std::int32_t) * table.files_count)));
  table.tile_shift = std::countr_zero(table.records_per_tile);
  LineReader reader;  // one block serves every file
  for (std::size_t slot = 0; slot < chain.size(); ++slot) {
    if (const ExitCode status = merge_file(table, reader, chain[slot], static_cast<std::int32_t>(slot));
        status != ExitCode::ok) {
      return status;
    }
  }
  return ExitCode::ok;
}

std::vector<std::uint32_t> records_in_name_order(const MergeTable& table) {
  // Sorted by the first eight bytes of each name, read as one number, and by the whole names
  // only where those are equal. Bytes after a name's end count as zeros, which keeps the order
  // of the bytes: a name is then never put after a longer name that it begins.
  struct Keyed {
    std::uint64_t key;
    std::uint32_t record;
  };
  std::vector<Keyed> keyed(table.records.size());
  for (std::uint32_t record = 0; record < keyed.size(); ++record) {
    const MergeRecord& known = table.records[record];
    std::uint64_t word = 0;
    std::memcpy(&word, known.name, 8);  // a stored name is followed by readable padding
    if (known.name_length < 8) word &= known.name_length == 0 ? 0 : bytes_mask(known.name_length);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    keyed[record] = {word, record};
  }
  std::sort(keyed.begin(), keyed.end(), [&table](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    const MergeRecord& left = table.records[a.record];
    const MergeRecord& right = table.records[b.record];
    const std::size_t common = std::min(left.name_length, right.name_length);
    const int order_of_bytes = common == 0 ? 0 : std::memcmp(left.name, right.name, common);
    if (order_of_bytes != 0) return order_of_bytes < 0;
    return left.name_length < right.name_length;
  });
  std::vector<std::uint32_t> order(keyed.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = keyed[i].record;
  return order;
}

bool files_in_different_charsets(const MergeTable& table, std::int32_t& utf8_file, std::int32_t& other_file) {
  const NameFiles& utf8 = table.utf8_names;
  const NameFiles& other = table.other_names;
  utf8_file = other_file = -1;
  if (utf8.first == -1 || other.first == -1) return false;
  // One file that holds names of both sets is no second file.
  if (utf8.first != other.first) {
    utf8_file = utf8.first;
    other_file = other.first;
  } else if (other.second != -1) {
    utf8_file = utf8.first;
    other_file = other.second;
  } else if (utf8.second != -1) {
    utf8_file = utf8.second;
    other_file = other.first;
  }
  return utf8_file != -1;
}

std::int32_t average_of(const AverageSlot& slot) {
  if (slot.nonzero == 0) return 0;
  // A division of 32 bits is several times quicker, and most sums fit.
  if (slot.sum >= std::numeric_limits<std::int32_t>::min() && slot.sum <= std::numeric_limits<std::int32_t>::max()) {
    return static_cast<std::int32_t>(slot.sum) / slot.nonzero;
  }
  return static_cast<std::int32_t>(slot.sum / slot.nonzero);
}


}  // namespace pricetrack
