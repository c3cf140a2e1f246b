// The least any translator of this design can do, for benchmarks: reads the
// listing once, then writes BYTES bytes to a new file beside OUTPUT, renames
// it over OUTPUT, and writes the same number of bytes to standard output.
// The bytes come from one reused buffer, so no fresh memory is touched.
//
//   floor LISTING OUTPUT BYTES

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "floor: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

bool writeBytes(int fd, const std::vector<char>& buffer, unsigned long long bytes) {
  while (bytes > 0) {
    const std::size_t chunk = bytes < buffer.size() ? static_cast<std::size_t>(bytes) : buffer.size();
    const ssize_t written = write(fd, buffer.data(), chunk);
    if (written <= 0) return false;
    bytes -= static_cast<unsigned long long>(written);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: floor LISTING OUTPUT BYTES\n", stderr);
    return 2;
  }
  const std::string listing = argv[1];
  const std::string output = argv[2];
  const unsigned long long bytes = std::strtoull(argv[3], nullptr, 10);
  std::vector<char> buffer(std::size_t{1} << 16, 'x');

  const int in = open(listing.c_str(), O_RDONLY);
  if (in < 0) return fail("cannot read " + listing);
  for (;;) {
    const ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0) return fail("cannot read " + listing);
    if (got == 0) break;
  }
  close(in);

  const std::string temporary = output + ".floor-tmp";
  const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || !writeBytes(out, buffer, bytes) || close(out) != 0) return fail("cannot write " + temporary);
  if (rename(temporary.c_str(), output.c_str()) != 0) return fail("cannot rename " + temporary);
  if (!writeBytes(STDOUT_FILENO, buffer, bytes)) return fail("cannot write standard output");
  return 0;
}
