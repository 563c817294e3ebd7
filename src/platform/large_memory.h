// Memory that the tool asks for in large zero-filled pieces and fills by and by: the tiles of
// values of a result table.
#pragma once

#include <cstddef>

namespace pricetrack {

// Asks the system to back the whole large pages within `size` bytes at `memory` with large
// pages, so that filling them costs a page fault per large page instead of one per 4 KiB. A
// large page takes memory for all of its bytes once any of them is written. Only a hint, a
// no-op where the platform has no such request.
void advise_large_pages(void* memory, std::size_t size);

}  // namespace pricetrack
