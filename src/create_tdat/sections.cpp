#include "create_tdat/sections.h"

#include <new>

#include "keyed_files/keyed_files.h"
#include "status/reports.h"

namespace pricetrack {
namespace {

void write_subcategories(SectionLists& lists, OutputFile& count_file) {
  for (const sections& subcategory : lists.subPtr) {
    write_keyed_line(count_file, subcategory.sec_name, subcategory.sec_value);
  }
  lists.subPtr.clear();
  lists.last_subPtr.reset();
}

}  // namespace

ExitCode next_element(std::vector<sections>& list, std::string_view sec_name) {
  try {
    list.push_back({std::string(sec_name), 0});
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  return ExitCode::ok;
}

ExitCode next_element(std::optional<sections>& category, std::string_view sec_name) {
  try {
    category = sections{std::string(sec_name), 0};
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  return ExitCode::ok;
}

void close_category(SectionLists& lists, OutputFile& count_file) {
  if (lists.catPtr) write_remaining_sections(lists, count_file);
}

void write_remaining_sections(SectionLists& lists, OutputFile& count_file) {
  if (lists.catPtr) {
    write_keyed_line(count_file, lists.catPtr->sec_name, lists.catPtr->sec_value);
    lists.catPtr.reset();
  }
  write_subcategories(lists, count_file);
}

}  // namespace pricetrack
