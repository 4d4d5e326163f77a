// make_cpm_seeds DIR: writes CP/M volumes made by the test builder as seeds
// for the CP/M fuzz target, each as its blocks in order: a volume of every
// kind of file, a blank one, and damaged ones.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cpm_builder.h"

namespace {

using namespace brackwater::testing::cpm;

bool write(const std::string& path, BuiltVolume volume) {
  std::ofstream out(path, std::ios::binary);
  for (int block = 0; block < 128; ++block) {
    for (int at = 0; at < 1024; ++at) out.put(static_cast<char>(*volume.blockByte(block, at)));
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_cpm_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  BuiltVolume every = buildVolume(everyKindOfFile());
  bool ok = write(dir + "/every-kind", every);
  ok = write(dir + "/blank", buildVolume({})) && ok;
  BuiltVolume damaged = every;
  damaged.entry(1)[kMap] = 200;        // a block past the disk
  damaged.entry(2)[kExtentLow] = 20;   // a wild extent
  damaged.entry(3)[kMap] = 2;          // a block two files claim
  ok = write(dir + "/damaged", damaged) && ok;
  return ok ? 0 : 1;
}
