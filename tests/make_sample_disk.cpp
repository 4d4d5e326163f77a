// make_sample_disk PATH: writes the sample DOS 3.3 disk image to PATH.

#include <cstdio>
#include <exception>
#include <fstream>

#include "tests/disk_builder.h"

// Builds the sample DOS 3.3 disk with buildSampleDisk and writes its bytes to the one path given,
// truncating any file already there. It returns 1 for a wrong argument count, for an exception
// from the builder, and for a failed open or write; otherwise it returns 0.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_disk PATH\n");
    return 1;
  }
  try {
    const auto disk = brackwater::testing::buildSampleDisk();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(disk.bytes().data()), static_cast<std::streamsize>(disk.bytes().size()));
      out.close();
    }
    if (!out) {
      std::fprintf(stderr, "make_sample_disk: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_disk: %s\n", error.what());
    return 1;
  }
  return 0;
}
