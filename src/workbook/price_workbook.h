// A price list given as a workbook, from the command-line word to the text the price-list
// reading reads: the file opened (with "#sheet" after its name when no file has the whole
// name), its format decided, refusals reported, the names' charset chosen, the sheet chosen
// and checked, and the lines -o and --check print about it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "create_tdat/price_findings.h"
#include "create_tdat/price_list_reading.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "status/exit_code.h"
#include "workbook/workbook.h"
#include "workbook/workbook_text.h"

namespace pricetrack {

enum class NamesCharsetReason : std::uint8_t { variable, count_file, by_default };

struct SheetSurvey {
  bool surveyed = false;
  bool readable = false;
  std::int64_t category_lines = 0;
  std::int64_t item_lines = 0;
  workbook::SheetMeasure measure;
};

struct PriceWorkbook {
  workbook::Workbook book;
  std::size_t sheet = 0;  // the sheet read
  workbook::NamesCharset charset = workbook::NamesCharset::cp1251;
  NamesCharsetReason reason = NamesCharsetReason::by_default;
  std::string reason_file;  // the count file the charset was taken from
  std::vector<SheetSurvey> surveys;
  workbook::WorkbookText text;
};

struct PriceInput {
  fs::File file;
  std::string path;  // the file's name: the word, or the part before its "#sheet"
  std::unique_ptr<PriceWorkbook> workbook;  // null for a price list of text
};

enum class PriceInputUse : std::uint8_t { count, check };

// Opens the price list `word` names. For a workbook it also prints the sheet line (when there
// are several sheets) and gets the sheet's text ready; for --check every sheet is looked over.
// bad_input, reported, when nothing can be read. Memory running out while the workbook is read
// is std::bad_alloc, left to the command to report, here and in the functions below.
ExitCode open_price_input(const std::string& word, PriceInputUse use, PriceInput& input);

// After the reading of a workbook's text: ok, or what stopped the making of the text, reported.
ExitCode workbook_text_outcome(const std::string& word, PriceWorkbook& workbook);

// Reads the sheet's text as a price list into `lines` (the count-file lines), `findings` and
// `outcome`; when the text was made on the sheet's declared width and that proves wrong, it
// is made again after a first pass and read again. Failures are reported.
ExitCode read_workbook_price_list(const std::string& word, PriceWorkbook& workbook, std::string& lines,
                                  PriceFindings& findings, PriceListOutcome& outcome);

// True when the sheet read has a hidden column among A to F.
bool has_workbook_warnings(const PriceWorkbook& workbook);

// The warnings of a workbook that the text does not show (a hidden column among A to F).
void print_workbook_warnings(const PriceWorkbook& workbook, console::Stream stream);

// --check: every sheet with its counts, the sheet read and the names' charset with its reason.
void print_workbook_survey(const PriceWorkbook& workbook);

}  // namespace pricetrack
