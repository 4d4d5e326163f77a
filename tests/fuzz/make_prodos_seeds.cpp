// make_prodos_seeds DIR: writes ProDOS volumes made by the test builder as
// seeds for the ProDOS fuzz target: a 140 KB volume of every kind of file
// as a block image and as a DOS-order dump, one with deleted files, and
// small damaged ones.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/prodos_builder.h"

namespace {

using namespace brackwater::testing::prodos;

bool write(const std::string& path, std::uint8_t layout, const std::vector<std::uint8_t>& image) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(layout));
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_prodos_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  BuiltVolume every = buildVolume(everyKindOfFile());
  bool ok = write(dir + "/every-kind.po", 0, every.image);
  ok = write(dir + "/every-kind.dsk", 1, toDosOrder(every.image)) && ok;
  BuiltVolume deleted = buildVolume(everyKindOfFile());
  destroy(deleted, "HELLO");
  destroy(deleted, "Sapling.Bin");
  destroy(deleted, "TREE");
  ok = write(dir + "/deleted.po", 0, deleted.image) && ok;
  BuiltVolume small = buildVolume(volume("SMALL", 16, {file("A", pattern(600, 1)), directory("D", {file("B", {2})})}));
  ok = write(dir + "/small.po", 0, small.image) && ok;
  setNextLink(small, 2, 2);
  setIndexPointer(small, small.placed.at("A").keyBlock, 1, 40);
  setFileCount(small, "D", 9);
  ok = write(dir + "/small-damaged.po", 0, small.image) && ok;
  if (!ok) {
    std::fprintf(stderr, "make_prodos_seeds: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
