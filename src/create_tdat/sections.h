// The section lists of a price-list run: the current category and the subcategories that
// came after it, each with the total of its items, written to the count file when the next
// category begins and when the price list ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_file.h"
#include "status/exit_code.h"

namespace pricetrack {

struct Section {
  std::string name;
  std::int32_t value = 0;
};

struct SectionLists {
  std::optional<Section> category;                 // the current category
  std::vector<Section> subcategories;              // its subcategories, in the order of their lines
  std::optional<std::size_t> current_subcategory;  // the subcategory that receives item quantities
};

// Appends a section named `name`; no_memory (reported) when no memory is left.
ExitCode next_element(std::vector<Section>& list, std::string_view name);
ExitCode next_element(std::optional<Section>& category, std::string_view name);

// Writes the current category and its subcategories to the count file and empties the lists.
// Without a current category nothing changes: subcategories that came before the first
// category stay and are written after it.
void close_category(SectionLists& lists, OutputFile& count_file);

// Writes whatever the end of the price list leaves: the category, then the subcategories.
void write_remaining_sections(SectionLists& lists, OutputFile& count_file);

}  // namespace pricetrack
