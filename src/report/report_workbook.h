// The result table as a workbook N.xlsx for any spreadsheet: the sheet "Остатки" with a header
// row of period labels, names as text and values as numbers, categories bold and their
// subcategories one outline level down; the sheet "Периоды" with the files behind each period.
#pragma once

#include <span>
#include <string>

#include "report/period_labels.h"
#include "report/report_table.h"

namespace pricetrack::report {

// The comment that ends every workbook the report writes: a workbook that ends with it is the
// report's own and may be replaced without a question. A program that saves the workbook again
// writes its own archive, so an edited workbook is asked about.
inline constexpr std::string_view workbook_mark = "pricetrack --report";

// The workbook of `table`, whose value columns are `periods`, in `xlsx`. What `xlsx` held is
// dropped and its memory used to build the sheet in, so that a buffer the caller is done with
// (the page) spares the system handing out that memory anew. Throws std::bad_alloc when no
// memory is left.
void build_report_workbook(const ReportTable& table, std::span<const Period> periods, std::string& xlsx);

// The column letters of a 0-based column: A, B, …, Z, AA, AB, …
std::string column_letters(std::size_t column);

}  // namespace pricetrack::report
