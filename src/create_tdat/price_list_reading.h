// The reading of a price list that `-o` and `--check` share, so that the check explains
// exactly what the count shows: the separator line, then every line classified, the
// quantities counted into the section lists, the count-file lines written, and whatever looks
// wrong noted in the findings.
#pragma once

#include <cstdint>
#include <string>

#include "create_tdat/price_findings.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"
#include "platform/output_file.h"
#include "run_log/list_date.h"
#include "status/exit_code.h"

namespace pricetrack {

// The running totals of a run. `sub_count` is -1 until a subcategory line comes; it decides
// whether the summary is printed.
struct PriceTotals {
  std::int32_t unit_count = 0;
  std::int32_t cat_count = 0;
  std::int32_t sub_count = -1;
};

struct PriceListOutcome {
  char separator = 0;     // 0: the list has no separator line, and nothing was written
  bool in_utf16 = false;  // with no separator: the list is in UTF-16 and cannot be read
  PriceTotals totals;
  run_log::ListDate header_date;  // the first date in the header lines, if any
};

// Reads `price_file` to its end and writes its count-file lines to `count_file`: ok; bad_input
// when the file could not be read (reported; the count file keeps what was written). Memory
// running out throws: std::bad_alloc for the reading's buffers, SectionMemoryExhausted for the
// section lists.
ExitCode read_price_list(const std::string& price_filename, fs::File& price_file,
                         OutputFile& count_file, PriceFindings& findings,
                         PriceListOutcome& outcome);

// The same for a price list whose bytes `producer` makes (a workbook's sheet); a failure of
// the producer is bad_input, left for its owner to report.
ExitCode read_price_list(const std::string& price_filename, BlockProducer& producer,
                         OutputFile& count_file, PriceFindings& findings,
                         PriceListOutcome& outcome);

// What a list without a separator line, or one in UTF-16, is told on standard output.
void report_unreadable_list(const PriceListOutcome& outcome);

}  // namespace pricetrack
