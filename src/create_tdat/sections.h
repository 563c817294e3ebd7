// The section lists of a price-list run: the current category and the subcategories that
// came after it, each with the total of its items, written to the count file when the next
// category begins and when the price list ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_file.h"

namespace pricetrack {

// The section lists' memory running out is the run's memory problem, not the price list's
// reading, although it happens while the list is read (a workbook's readers among the steps
// between): their allocator throws this kind of std::bad_alloc, which the commands' edges tell
// apart from the reading's.
struct SectionMemoryExhausted : std::bad_alloc {
  const char* what() const noexcept override { return "no memory for the section lists"; }
};

template <typename T>
struct SectionAllocator {
  using value_type = T;
  SectionAllocator() = default;
  template <typename U>
  constexpr SectionAllocator(const SectionAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count <= std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      if (void* memory = ::operator new(count * sizeof(T), std::nothrow)) return static_cast<T*>(memory);
    }
    throw SectionMemoryExhausted();
  }
  void deallocate(T* memory, std::size_t) noexcept { ::operator delete(memory); }

  template <typename U>
  bool operator==(const SectionAllocator<U>&) const noexcept {
    return true;
  }
};

using SectionName = std::basic_string<char, std::char_traits<char>, SectionAllocator<char>>;

struct Section {
  SectionName name;
  std::int32_t value = 0;
};

using SectionList = std::vector<Section, SectionAllocator<Section>>;

struct SectionLists {
  std::optional<Section> category;                 // the current category
  SectionList subcategories;                       // its subcategories, in the order of their lines
  std::optional<std::size_t> current_subcategory;  // the subcategory that receives item quantities
};

// Appends a section named `name`. Throws SectionMemoryExhausted.
void add_section(SectionList& list, std::string_view name);
void add_section(std::optional<Section>& category, std::string_view name);

// Writes the current category and its subcategories to the count file and empties the lists.
// Without a current category nothing changes: subcategories that came before the first
// category stay and are written after it.
void close_category(SectionLists& lists, OutputFile& count_file);

// Writes whatever the end of the price list leaves: the category, then the subcategories.
void write_remaining_sections(SectionLists& lists, OutputFile& count_file);

}  // namespace pricetrack
