/*
 * Fixes the block size at 1 MiB, which is 1048576 bytes.
 */
#include "platform/io_block_size.h"

namespace pricetrack {

std::size_t io_block_size() { return std::size_t{1} << 20; }

}  // namespace pricetrack
