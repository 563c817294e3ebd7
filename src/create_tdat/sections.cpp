#include "create_tdat/sections.h"

#include <new>

#include "keyed_files/keyed_files.h"
#include "status/reports.h"

namespace pricetrack {
namespace {

void write_subcategories(SectionLists& lists, OutputFile& count_file) {
  for (const Section& subcategory : lists.subcategories) {
    write_keyed_line(count_file, subcategory.name, subcategory.value);
  }
  lists.subcategories.clear();
  lists.current_subcategory.reset();
}

}  // namespace

ExitCode next_element(std::vector<Section>& list, std::string_view name) {
  try {
    list.push_back({std::string(name), 0});
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  return ExitCode::ok;
}

ExitCode next_element(std::optional<Section>& category, std::string_view name) {
  try {
    category = Section{std::string(name), 0};
  } catch (const std::bad_alloc&) {
    return report_no_memory();
  }
  return ExitCode::ok;
}

void close_category(SectionLists& lists, OutputFile& count_file) {
  if (lists.category) write_remaining_sections(lists, count_file);
}

void write_remaining_sections(SectionLists& lists, OutputFile& count_file) {
  if (lists.category) {
    write_keyed_line(count_file, lists.category->name, lists.category->value);
    lists.category.reset();
  }
  write_subcategories(lists, count_file);
}

}  // namespace pricetrack
