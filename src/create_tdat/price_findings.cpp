/*
 * Gathers the places of a price list that a person would read otherwise than the count does, and
 * prints them as warnings. All state sits in the PriceFindings handed to each function. Lines
 * above the separator go through note_header_line, which looks for a header row by each usual
 * separator; note_separator then takes the row read by the real one, and note_skipped_line may
 * still replace it until a category or item line is counted. Places are filed by kind, with a
 * count that can outgrow the places stored. print_warnings reads this back in the order of
 * finding_texts.
 */
#include "create_tdat/price_findings.h"

#include <algorithm>

#include "messages/messages.h"
#include "platform/console.h"

namespace pricetrack {
namespace {

using console::Stream;

constexpr std::size_t kept_quantity = 30;

// Cuts before a UTF-8 continuation byte when it can, so that a UTF-8 list shows whole letters;
// a single-byte code page loses at most three bytes more.
TextStart text_start(std::string_view text, std::size_t limit) {
  TextStart start;
  std::size_t size = std::min(text.size(), limit);
  // When the text is cut, text[size] is the first byte left out and still lies inside the text, so
  // the loop may look at it: a continuation byte there means the cut splits a letter. With a limit
  // of 30 and a two-byte letter at indexes 29 and 30, size goes back to 29, and the dots make it
  // 32.
  const bool cut = size < text.size();
  if (cut) {
    for (int back = 0;
         back < 3 && size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80; ++back) {
      --size;
    }
  }
  std::copy_n(text.data(), size, start.bytes.data());
  if (cut) {
    // The dots come on top of the limit, so the byte array needs room for limit + 3, and that
    // length must still fit the eight bits of start.size.
    std::copy_n("...", 3, start.bytes.data() + size);
    size += 3;
  }
  start.size = static_cast<std::uint8_t>(size);
  return start;
}

// Counts one more place of a list; the place to fill in, or null past the places kept.
FindingPlace* next_place(PriceFindings& findings, FindingPlaces& list, std::int64_t line_number,
                         std::string_view line) {
  // The count goes on past the places kept, so a warning can tell the full number. It is raised
  // after the comparison, so the first place finds 0, passes, and is stored at index count - 1,
  // again 0.
  if (list.count++ >= static_cast<std::int64_t>(kept_places)) return nullptr;
  note_text_charset(findings, line);
  FindingPlace& place = list.places[static_cast<std::size_t>(list.count - 1)];
  place.line_number = line_number;
  place.line = text_start(line, kept_line_start);
  return &place;
}

// The value of the kind is the index, so the enumerators must stay within the length of the array.
FindingPlaces& kind_places(PriceFindings& findings, FindingKind kind) {
  return findings.kinds[static_cast<std::size_t>(kind)];
}

// Spaces a spreadsheet sets between groups of thousands: the plain and the no-break space
// (in Windows-1251 and in UTF-8), and the narrow no-break space.
bool is_thousands_gap(std::string_view gap) {
  // The whole gap must be one such character: two spaces, or a comma and a space, have the length
  // of the two-byte case but not its bytes, and are refused.
  switch (gap.size()) {
    case 1:
      return gap[0] == ' ' || gap[0] == '\xA0';
    case 2:
      return gap[0] == '\xC2' && gap[1] == '\xA0';
    case 3:
      return gap[0] == '\xE2' && gap[1] == '\x80' && gap[2] == '\xAF';
    default:
      return false;
  }
}

// A line that holds nothing but separators and blanks: an empty row of the spreadsheet.
bool is_empty_row(std::string_view line, char separator) {
  // A line without any bytes passes as well, since all_of is true over nothing.
  return std::all_of(line.begin(), line.end(),
                     [separator](char c) { return c == separator || c == ' '; });
}

// Words of a header cell, small letters, Ё read as Е: a quantity is named by a whole word or
// phrase, a price or sum by the start of a word ("руб." and "рублей").
constexpr std::u32string_view quantity_words[] = {U"остаток", U"остатки", U"количество", U"кол-во", U"кол.",
                                                  U"наличие", U"в наличии", U"свободно", U"доступно"};
constexpr std::u32string_view price_words[] = {U"цена", U"стоимость", U"сумма", U"руб"};

// A header cell read as characters and folded; a longer cell is judged by its start.
struct FoldedCell {
  // Characters past the 64th are dropped, so a word that begins after them is not found.
  std::array<char32_t, 64> characters{};
  std::size_t size = 0;

  std::u32string_view view() const { return {characters.data(), size}; }
};

FoldedCell folded_cell(std::string_view cell, TextCharset charset) {
  FoldedCell folded;
  for (std::size_t at = 0; at < cell.size() && folded.size < folded.characters.size();) {
    folded.characters[folded.size++] = folded_letter(next_character(cell, at, charset));
  }
  return folded;
}

// A match must begin a word: a letter right before it sends the search on from the next character.
// With `whole`, a letter right after it does too, so "количество" is not found in "количеством".
// The check after is left out for a word like "кол.", which ends in a full stop, so "кол.шт"
// matches. `word` must not be empty, as its last character is read.
bool has_word(std::u32string_view cell, std::u32string_view word, bool whole) {
  const bool ends_in_letter = is_letter(word.back());
  for (std::size_t at = cell.find(word); at != std::u32string_view::npos; at = cell.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if (at > 0 && is_letter(cell[at - 1])) continue;
    if (whole && ends_in_letter && end < cell.size() && is_letter(cell[end])) continue;
    return true;
  }
  return false;
}

template <std::size_t N>
bool has_any_word(std::u32string_view cell, const std::u32string_view (&words)[N], bool whole) {
  return std::any_of(std::begin(words), std::end(words),
                     [&](std::u32string_view word) { return has_word(cell, word, whole); });
}

std::string_view trimmed(std::string_view cell) {
  const std::size_t start = cell.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  return cell.substr(start, cell.find_last_not_of(' ') - start + 1);
}

// The cell that starts at `at` (without its quotes, when quoted), and `at` moved to the
// separator after it or to the line's end.
std::string_view next_cell(std::string_view line, char separator, std::size_t& at) {
  if (at < line.size() && line[at] == '"') {
    std::size_t closing = at + 1;
    // Two quotes in a row are stepped over as a pair and stay doubled in the returned text; a
    // single one closes the cell. Separators inside the quotes do not split it. Without a closing
    // quote the cell runs to the end of the line.
    while (closing < line.size() && (line[closing] != '"' || (closing + 1 < line.size() && line[closing + 1] == '"'))) {
      closing += line[closing] == '"' ? 2 : 1;
    }
    const std::string_view inside = line.substr(at + 1, std::min(closing, line.size()) - at - 1);
    // Whatever stands between the closing quote and the next separator is passed over and belongs
    // to no cell.
    at = std::min(line.find(separator, closing), line.size());
    return inside;
  }
  const std::size_t end = std::min(line.find(separator, at), line.size());
  const std::string_view cell = line.substr(at, end - at);
  at = end;
  return cell;
}

// The kinds a header row warns of: the quantity is taken from column 6, which the row calls
// otherwise, or calls a price or a sum.
void settle_header(PriceFindings& findings) {
  const HeaderRow& row = findings.header.row;
  FindingPlaces& other_column = kind_places(findings, FindingKind::quantity_column);
  FindingPlaces& price_column = kind_places(findings, FindingKind::price_column);
  // Cleared first because this runs again when a later line is taken for the header row; a warning
  // drawn from the earlier row would otherwise remain.
  other_column.count = price_column.count = 0;
  if (row.line_number == 0) return;
  FindingPlaces* warned = nullptr;
  // With "Остаток" in column 5 and "Цена" in column 6 the first branch warns and names column 5.
  // With "Цена" in column 6 and no other quantity column the second one does. A column 6 that
  // names neither a quantity nor a price, with no quantity named elsewhere, gives no warning.
  if (row.quantity_column != 0 && (!row.names_quantity || row.names_price)) {
    warned = &other_column;
  } else if (row.names_price) {
    warned = &price_column;
  }
  if (warned == nullptr) return;
  FindingPlace& place = warned->places[0];
  warned->count = 1;
  place.line_number = row.line_number;
  place.line = row.line;
  place.value = row.quantity_header;
  // Holds a column number here, not a quantity; it is 0 for price_column, which is reached only
  // when no other column names a quantity.
  place.counted_as = row.quantity_column;
  note_text_charset(findings, row.line.view());
}

// Gives usual_separators.size() for a separator that is not among them, so the result must be
// compared with that before it is used as an index.
std::size_t usual_separator_index(char separator) {
  return static_cast<std::size_t>(std::find(usual_separators.begin(), usual_separators.end(), separator) -
                                  usual_separators.begin());
}

}  // namespace

// Fills `row` only when at least three cells hold letters, and otherwise leaves it as it was, so a
// title line of one or two cells does not wipe out a header row found before it. Columns are
// counted from 1.
bool read_header_row(std::string_view line, char separator, std::int64_t line_number, HeaderRow& row) {
  HeaderRow read;
  const TextCharset charset = charset_of_text(line);
  int text_cells = 0;
  std::size_t at = 0;
  for (int column = 1;; ++column) {
    const std::string_view cell = trimmed(next_cell(line, separator, at));
    if (has_letters(cell)) {
      ++text_cells;
      const FoldedCell folded = folded_cell(cell, charset);
      const bool names_quantity = has_any_word(folded.view(), quantity_words, true);
      if (column == 6) {
        read.quantity_header = text_start(cell, kept_line_start);
        read.names_quantity = names_quantity;
        read.names_price = has_any_word(folded.view(), price_words, false);
      } else if (names_quantity && read.quantity_column == 0) {
        // The first column other than 6 that names a quantity is kept; later ones do not replace
        // it.
        read.quantity_column = column;
        read.quantity_column_header = text_start(cell, kept_line_start);
      }
    }
    // `at` now stands on a separator or at the end of the line. A line that ends in a separator
    // gives one more, empty cell before the loop stops.
    if (at >= line.size()) break;
    ++at;
  }
  if (text_cells < 3) return false;
  read.line_number = line_number;
  read.line = text_start(line, kept_line_start);
  row = read;
  return true;
}

void note_text_charset(PriceFindings& findings, std::string_view text) {
  // Once set, the flag stays set, and later texts are no longer examined.
  if (!findings.text_not_utf8 && has_non_ascii(text) && !is_utf8_text(text)) findings.text_not_utf8 = true;
}

bool has_findings(const PriceFindings& findings) {
  // A result that is empty is worth a warning by itself, even when no kind has a place.
  if (result_is_empty(findings)) return true;
  return std::any_of(findings.kinds.begin(), findings.kinds.end(),
                     [](const FindingPlaces& places) { return places.count > 0; });
}

// Must be called once for each line above the separator, in order: header_lines serves both as
// their count and as the number of the current line.
void note_header_line(PriceFindings& findings, std::string_view line) {
  ++findings.header_lines;
  const std::size_t offset = !line.empty() && line.front() == '"' ? 1 : 0;
  HeaderSearch& header = findings.header;
  if (classify_line(line, offset) != LineKind::other) {
    next_place(findings, kind_places(findings, FindingKind::sections_before_separator), findings.header_lines,
               line);
    // A category or subcategory line looks the same whatever the separator, so it ends the header
    // search for all of them at once.
    header.closed.fill(true);
    return;
  }
  // Which separator the list has is known only at its separator line: the line is read by each
  // usual one.
  for (std::size_t k = 0; k < usual_separators.size(); ++k) {
    if (header.closed[k]) continue;
    const std::string_view first_field = field_text(line, offset, usual_separators[k]);
    // An item line ends the search only for the separator that makes it one. "15;Болт" read by ';'
    // has the first field "15", a unit code, and closes ';'; read by ',' the field is the whole
    // line, no code, and ',' stays open.
    if (offset == 0 && is_unit_code(first_field)) {
      header.closed[k] = true;
    } else {
      // Each further line with enough text cells overwrites the row, so the one nearest to the
      // separator line is kept.
      read_header_row(line, usual_separators[k], findings.header_lines, header.above_separator[k]);
    }
  }
}

void note_separator(PriceFindings& findings, std::string_view line, char separator) {
  findings.separator = separator;
  findings.separator_line = findings.header_lines + 1;
  findings.separator_line_start = text_start(line, kept_line_start);
  note_text_charset(findings, line);
  if (findings.separator != ',' && findings.separator != ';' && findings.separator != '\t') {
    next_place(findings, kind_places(findings, FindingKind::odd_separator), findings.separator_line, line);
  }
  HeaderSearch& header = findings.header;
  const std::size_t k = usual_separator_index(separator);
  if (k == usual_separators.size()) {
    // No row was read by this separator above, and marking the search as over keeps
    // note_skipped_line from looking for one below.
    header.over = true;
    return;
  }
  header.row = header.above_separator[k];
  // If an item or section line already stood above, lines below the separator can no longer give
  // the header row.
  header.over = header.closed[k];
  settle_header(findings);
}

void note_broken_name(PriceFindings& findings, std::string_view line, std::string_view name) {
  if (FindingPlace* place = next_place(findings, kind_places(findings, FindingKind::broken_name),
                                       current_line(findings), line)) {
    place->value = text_start(name, kept_line_start);
  }
}

void note_skipped_line(PriceFindings& findings, std::string_view line) {
  if (is_empty_row(line, findings.separator)) return;
  next_place(findings, findings.skipped_lines, current_line(findings), line);
  // Until the first category or item line, a line of text cells may be the header row.
  if (!findings.header.over && findings.category_lines + findings.subcategory_lines + findings.item_lines == 0 &&
      read_header_row(line, findings.separator, current_line(findings), findings.header.row)) {
    settle_header(findings);
  }
}

// Tells a number grouped by thousands from two numbers. "1 200" is one number: a first group of at
// most three digits, then groups of exactly three, each after a single thousands gap. "12,5" and
// "1200 300" hold a second number. Text after the last digits does not matter, and a field with
// one group or none gives false.
bool has_second_number(std::string_view quantity) {
  const char* const end = quantity.data() + quantity.size();
  const char* p = quantity.data();
  while (p != end && !is_digit(*p)) ++p;
  const char* group = p;
  while (p != end && is_digit(*p)) ++p;
  bool thousands = p - group <= 3;
  bool second = false;
  while (p != end) {
    const char* const gap = p;
    while (p != end && !is_digit(*p)) ++p;
    if (p == end) break;
    second = true;
    group = p;
    while (p != end && is_digit(*p)) ++p;
    if (p - group != 3 || !is_thousands_gap({gap, static_cast<std::size_t>(group - gap)}))
      thousands = false;
  }
  return second && !thousands;
}

void note_quantity_read_otherwise(PriceFindings& findings, std::string_view line, std::string_view quantity,
                                  Quantity counted) {
  // One field can be noted under two kinds: "-12,5" is counted as 125 and is both split and
  // negative. Words only excludes the other two, as read_quantity sets it only when there is no
  // digit.
  const auto note = [&](FindingKind kind) {
    if (FindingPlace* place = next_place(findings, kind_places(findings, kind), current_line(findings), line)) {
      place->value = text_start(quantity, kept_quantity);
      place->counted_as = counted.value;
    }
  };
  if (counted.runs_numbers_together && has_second_number(quantity)) note(FindingKind::split_quantity);
  if (counted.negative) note(FindingKind::negative_quantity);
  if (counted.words_only) note(FindingKind::word_quantity);
}

// A kind left out of the table, or listed twice, would never be told or told twice.
constexpr bool lists_every_kind_once(const std::array<FindingText, finding_kind_count>& texts) {
  std::array<int, finding_kind_count> seen{};
  for (const FindingText& text : texts) ++seen[static_cast<std::size_t>(text.kind)];
  for (const int times : seen) {
    if (times != 1) return false;
  }
  return true;
}

// The order of the rows is the order of the warnings, and so decides which kinds are left out when
// more have places than print_warnings shows.
constexpr std::array<FindingText, finding_kind_count> finding_texts = {{
    {FindingKind::odd_separator, msg::warn_odd_separator, msg::check_odd_separator, FindingHeading::separator,
     PlaceShows::line},
    {FindingKind::sections_before_separator, msg::warn_sections_before_separator,
     msg::check_sections_before_separator, FindingHeading::skipped_header, PlaceShows::line},
    {FindingKind::quantity_column, msg::warn_quantity_column, msg::check_quantity_column,
     FindingHeading::header_row, PlaceShows::header},
    {FindingKind::price_column, msg::warn_price_column, msg::check_price_column, FindingHeading::header_row,
     PlaceShows::header},
    {FindingKind::negative_quantity, msg::warn_negative_quantity, msg::check_negative_quantity,
     FindingHeading::count, PlaceShows::quantity},
    {FindingKind::word_quantity, msg::warn_word_quantity, msg::check_word_quantity, FindingHeading::count,
     PlaceShows::quantity},
    {FindingKind::split_quantity, msg::warn_split_quantity, msg::check_split_quantity, FindingHeading::count,
     PlaceShows::quantity},
    {FindingKind::broken_name, msg::warn_broken_name, msg::check_broken_name, FindingHeading::count,
     PlaceShows::name},
}};

static_assert(lists_every_kind_once(finding_texts));

void print_check_hint(std::string_view price_filename) {
  console::print(Stream::err, msg::check_hint, {price_filename});
}

// The warning of a kind, with its first place.
void print_first_place(const FindingText& text, const PriceFindings& findings) {
  // Needs a kind with at least one place, since places[0] is read unchecked. The values passed in
  // each case must match, in number and order, what the warning texts of that heading expect.
  const FindingPlaces& list = places_of(findings, text.kind);
  const FindingPlace& first = list.places[0];
  const TextCharset charset = list_charset(findings);
  const console::FileText value{first.value.view(), charset};
  switch (text.heading) {
    case FindingHeading::separator: {
      const char separator[] = {findings.separator, '\0'};
      console::print(Stream::err, text.warning, {separator, findings.separator_line});
      break;
    }
    case FindingHeading::skipped_header:
      console::print(Stream::err, text.warning,
                     {findings.separator_line, list.count, first.line_number,
                      console::FileText{first.line.view(), charset}});
      break;
    case FindingHeading::header_row:
      console::print(Stream::err, text.warning,
                     {first.line_number, value, first.counted_as,
                      console::FileText{findings.header.row.quantity_column_header.view(), charset}});
      break;
    case FindingHeading::count:
      if (text.shows == PlaceShows::name) {
        console::print(Stream::err, text.warning, {list.count, first.line_number, value});
      } else {
        console::print(Stream::err, text.warning, {list.count, first.line_number, value, first.counted_as});
      }
      break;
  }
}

void print_warnings(const PriceFindings& findings, std::string_view price_filename) {
  if (!has_findings(findings)) return;
  // At most this many kinds, each with its first place; --check shows every one.
  constexpr int most_shown = 5;
  // The message about missing categories or items takes one of the five, leaving four for the
  // kinds below.
  int shown = 0;
  if (findings.category_lines == 0 && counted_items(findings) == 0) {
    console::print(Stream::err, msg::warn_no_categories_no_items);
    ++shown;
  } else if (findings.category_lines == 0) {
    console::print(Stream::err, msg::warn_no_categories);
    ++shown;
  } else if (counted_items(findings) == 0) {
    console::print(Stream::err, msg::warn_no_items);
    ++shown;
  }
  for (const FindingText& text : finding_texts) {
    // The count of places is tested first, so kinds without a place do not use up any of the five.
    if (places_of(findings, text.kind).count > 0 && shown++ < most_shown) print_first_place(text, findings);
  }
  print_check_hint(price_filename);
}

}  // namespace pricetrack
