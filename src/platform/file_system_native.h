// The descriptor calls that differ between the platforms, under the portable half of the
// file-system layer (file_system.cpp); each platform's file_system_*.cpp defines them.
#pragma once

#include <cstddef>
#include <string>

namespace pricetrack::fs::native {

enum class Access { read, write, create_new, append };

// Opens `path` into `descriptor`: 0 or the error number. Reading opens an existing file;
// writing creates the file or empties it; create_new creates it, EEXIST when the name is taken;
// appending creates it or writes on at its end.
int open_descriptor(const std::string& path, Access access, int& descriptor);

int close_descriptor(int descriptor);

bool is_directory(int descriptor);

// At most `size` bytes: the number moved, or -1 with errno set; never interrupted by a signal.
long long read_some(int descriptor, char* buffer, std::size_t size);
long long write_some(int descriptor, const char* bytes, std::size_t size);

// Moves to `offset` from the start (`from_end` false) or from the end: the new position, or -1
// with errno set.
long long seek_descriptor(int descriptor, long long offset, bool from_end);

}  // namespace pricetrack::fs::native
