// make_bench_disks DIR: writes the measurement disks full.dsk, big.dsk and
// text.dsk into DIR (see bench/bench_disks.h for what each holds).

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "bench/bench_disks.h"

namespace {

bool writeImage(const std::string& path, const brackwater::testing::DiskBuilder& disk) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(disk.bytes().data()),
            static_cast<std::streamsize>(disk.bytes().size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_bench_disks: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_disks DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  try {
    namespace bench = brackwater::bench;
    bool written = writeImage(dir + "/full.dsk", bench::fullCatalogDisk());
    written = writeImage(dir + "/big.dsk", bench::bigFileDisk()) && written;
    written = writeImage(dir + "/text.dsk", bench::longTextDisk()) && written;
    return written ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_disks: %s\n", error.what());
    return 1;
  }
}
