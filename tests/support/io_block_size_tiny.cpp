// Blocks of three bytes: every line, quoted field and CR LF pair of the test inputs is cut
// somewhere by a block end. A unit test may read in blocks of another size for a while
// (`BlockSizeForTest` in test_support.h).
#include <cstddef>

#include "platform/io_block_size.h"

namespace pricetrack {

namespace testing_support {
std::size_t io_block_bytes = 3;
}  // namespace testing_support

std::size_t io_block_size() { return testing_support::io_block_bytes; }

}  // namespace pricetrack
