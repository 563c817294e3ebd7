// Guesses for a name that does not open: the names in its folder that differ from it only in
// case, by a missing extension, or by a slip of one or two characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pricetrack {

// What a price list's name usually ends with.
inline constexpr std::string_view price_list_extension = ".csv";

// At most three of `names` that `wanted` may have been meant as, nearest first: the same name
// in another case, then `wanted` with `extension` (in any case), then names one or two
// characters away (a character typed wrong, added, left out or two swapped; letters compared
// without regard to case). A slip counts only in a name long enough that it still says which
// file it meant (three characters per slip), and never in a bare number, where 5 for 6 is no
// typing error.
std::vector<std::string> near_names(std::string_view wanted, std::string_view extension,
                                    const std::vector<std::string>& names);

// After a name did not open for want of a file (`error` ENOENT): one line on standard output
// that names the near names of its folder, when there are any.
void print_near_names(const std::string& wanted, std::string_view extension, int error);

}  // namespace pricetrack
