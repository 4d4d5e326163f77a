// make_json_disks DIR: writes the disks that tests/check_json.py runs the
// program on in JSON mode: the sample disk, a disk with a file of every type
// and names that JSON must escape, and a disk with one broken file between
// two sound ones; and a ProDOS volume with a file of every storage type,
// subdirectories and dates, in ProDOS order (.po) and in DOS order (.dsk).

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/json_disks.h"
#include "tests/prodos_builder.h"

namespace {

bool writeImage(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_json_disks: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_json_disks DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  try {
    namespace testing = brackwater::testing;
    bool written = writeImage(dir + "/sample.dsk", testing::buildSampleDisk().bytes());
    written = writeImage(dir + "/types.dsk", testing::everyTypeDisk().bytes()) && written;
    written = writeImage(dir + "/damaged.dsk", testing::brokenMiddleFileDisk().bytes()) && written;
    const std::vector<std::uint8_t> prodos = testing::prodos::buildVolume(testing::prodos::everyKindOfFile()).image;
    written = writeImage(dir + "/prodos.po", prodos) && written;
    written = writeImage(dir + "/prodos.dsk", testing::prodos::toDosOrder(prodos)) && written;
    return written ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_json_disks: %s\n", error.what());
    return 1;
  }
}
