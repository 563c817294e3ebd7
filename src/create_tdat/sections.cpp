/*
 * Section totals gather in the lists until the next category or the end of the price list writes
 * them out, the category line first. Writing empties the lists, so no section is written twice.
 */
#include "create_tdat/sections.h"

#include "keyed_files/keyed_files.h"

namespace pricetrack {
namespace {

void write_subcategories(SectionLists& lists, OutputFile& count_file) {
  for (const Section& subcategory : lists.subcategories) {
    write_keyed_line(count_file, subcategory.name, subcategory.value);
  }
  lists.subcategories.clear();
  // This selects an entry of the list just cleared; left set, it would refer to a subcategory that
  // is gone.
  lists.current_subcategory.reset();
}

}  // namespace

void add_section(SectionList& list, std::string_view name) { list.push_back({SectionName(name), 0}); }

void add_section(std::optional<Section>& category, std::string_view name) {
  category = Section{SectionName(name), 0};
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
