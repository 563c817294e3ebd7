// Blocks of three bytes: every line, quoted field and CR LF pair of the test inputs is cut
// somewhere by a block end.
#include "platform/io_block_size.h"

namespace pricetrack {

std::size_t io_block_size() { return 3; }

}  // namespace pricetrack
