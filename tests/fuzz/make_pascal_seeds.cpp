// make_pascal_seeds DIR: writes Apple Pascal volumes made by the test
// builder as seeds for the Pascal fuzz target: every kind of file as a
// block image and as a DOS-order dump, and a damaged one.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/pascal_builder.h"
#include "tests/prodos_builder.h"

namespace {

using namespace brackwater::testing::pascal;

bool write(const std::string& path, std::uint8_t layout, const std::vector<std::uint8_t>& image) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(layout));
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pascal_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  BuiltVolume every = buildVolume(everyKind());
  bool ok = write(dir + "/every-kind.po", 0, every.image);
  ok = write(dir + "/every-kind-tail.po", 2, every.image) && ok;
  ok = write(dir + "/every-kind.dsk", 1, brackwater::testing::prodos::toDosOrder(every.image)) && ok;
  setWord(every, 2, kNextBlock, 400);
  setWord(every, 3, kFirstBlock, 7);
  setWord(every, 4, kLastBytes, 0);
  every.entry(5)[kNameLength] = 40;
  ok = write(dir + "/damaged.po", 0, every.image) && ok;
  if (!ok) {
    std::fprintf(stderr, "make_pascal_seeds: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
