// placeholder
#include "main/commands.h"
namespace pricetrack {
// Reads nothing and touches no file: the result is 0 for any argument.
int create_temp_file(const std::string&) { return 0; }
int create_result(std::span<const std::string>, int, std::string_view) { return 0; }
}
