// The size of the blocks in which the tool reads and writes its files. The tool links the
// large size; a test build links a size of a few bytes to cut lines at every position.
#pragma once

#include <cstddef>

namespace pricetrack {

std::size_t io_block_size();

}  // namespace pricetrack
