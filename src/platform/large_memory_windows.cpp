#include "platform/large_memory.h"

namespace pricetrack {

// Large pages on Windows need a privilege that users rarely hold; the tool does without.
void advise_large_pages(void*, std::size_t) {}

}  // namespace pricetrack
