/*
 * Passes the whole 2 MiB pages inside a memory range to `madvise` on Linux.
 */
#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace pricetrack {

void advise_large_pages(void* memory, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t large_page = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  // Rounded up, as `end` is rounded down: 3 MiB from address 1 MiB leave 2 to 4 MiB, one page.
  const std::uintptr_t first = (start + large_page - 1) & ~(large_page - 1);
  const std::uintptr_t end = (start + size) & ~(large_page - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)size;
#endif
}

}  // namespace pricetrack
