// The reference of the workbook row: every deflated entry of a ZIP file inflated by zlib into a
// buffer that is thrown away, the entries found by walking their local headers. This is the
// least any reader of the workbook must do.
//
//   bench_inflate FILE
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_inflate FILE\n");
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "rb");
  if (file == nullptr) return 1;
  std::vector<unsigned char> bytes;
  unsigned char block[1 << 16];
  for (std::size_t count; (count = std::fread(block, 1, sizeof block, file)) > 0;) bytes.insert(bytes.end(), block, block + count);
  std::fclose(file);
  std::vector<unsigned char> out(1 << 20);
  std::uint64_t inflated = 0;
  std::size_t at = 0;
  auto u16 = [&](std::size_t i) { return static_cast<unsigned>(bytes[i] | (bytes[i + 1] << 8)); };
  auto u32 = [&](std::size_t i) { return static_cast<std::uint32_t>(u16(i) | (static_cast<std::uint32_t>(u16(i + 2)) << 16)); };
  while (at + 30 <= bytes.size() && u32(at) == 0x04034b50) {
    const std::uint32_t packed = u32(at + 18);
    const std::size_t data = at + 30 + u16(at + 26) + u16(at + 28);
    if (data + packed > bytes.size()) return 1;
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = bytes.data() + data;
    stream.avail_in = packed;
    int result = Z_OK;
    while (result == Z_OK) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = inflate(&stream, Z_NO_FLUSH);
      inflated += out.size() - stream.avail_out;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return 1;
    at = data + packed;
  }
  std::printf("inflated=%llu\n", static_cast<unsigned long long>(inflated));
  return 0;
}
