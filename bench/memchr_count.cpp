// The yardstick for `-o`: the cheapest pass that touches every byte of a file, counting its
// line ends with memchr over 1 MiB reads into a page-aligned buffer. Prints the count.
//
//   bench_memchr FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_memchr FILE\n");
    return 2;
  }
  constexpr std::size_t block_size = std::size_t{1} << 20;
  char* block = static_cast<char*>(std::aligned_alloc(4096, block_size));
  int fd = open(argv[1], O_RDONLY);
  if (block == nullptr || fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  unsigned long long lines = 0;
  for (;;) {
    ssize_t got = read(fd, block, block_size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (got == 0) break;
    const char* at = block;
    const char* end = block + got;
    while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr) {
      ++lines;
      ++at;
    }
  }
  close(fd);
  std::free(block);
  std::printf("%llu\n", lines);
  return 0;
}
