// make_picture_seeds DIR: writes seeds for the converters' target, each a
// selector byte and a picture file made by the tests' own picture encoder:
// a PackBytes stream behind its output size, a super hi-res screen in its
// three files (and an Apple Preferred Format file with a cut line), one of
// a single colour table, and a double hi-res screen.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/picture_encoder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace brackwater::testing;

// The selectors of the converters' target.
constexpr std::uint8_t kUnpack = 6;
constexpr std::uint8_t kScreen = 7;
constexpr std::uint8_t kPacked = 8;
constexpr std::uint8_t kPreferred = 9;
constexpr std::uint8_t kDoubleHires = 10;

bool write(const std::string& path, std::uint8_t selector, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_picture_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const ShrScreen screen = randomShrScreen(1, ShrModes::Mixed);
  const Bytes file = shrScreenFile(screen);
  Bytes line(screen.lines[7].begin(), screen.lines[7].end());
  Bytes unpack = {160, 0};
  const Bytes packedLine = packBytes(line, 2);
  unpack.insert(unpack.end(), packedLine.begin(), packedLine.end());
  Bytes cutMain = apfMainData(screen, 3, 4);
  cutMain.resize(cutMain.size() - 500);
  DhrGroups groups{};
  for (std::size_t y = 0; y < groups.size(); ++y) {
    for (std::size_t g = 0; g < groups[y].size(); ++g) groups[y][g] = static_cast<std::uint8_t>((y + g) % 16);
  }
  bool ok = write(dir + "/packbytes", kUnpack, unpack);
  ok = write(dir + "/screen", kScreen, file) && ok;
  ok = write(dir + "/packed", kPacked, packBytes(file, 4)) && ok;
  ok = write(dir + "/preferred", kPreferred, apfFileOf(screen, 5)) && ok;
  ok = write(dir + "/preferred-cut", kPreferred, apfFile({{"MAIN", cutMain}})) && ok;
  ok = write(dir + "/double-hires", kDoubleHires, dhrScreenFile(groups)) && ok;
  // Most pictures keep one colour table on every line.
  ShrScreen oneTable = screen;
  for (auto& control : oneTable.controls) control &= 0xF0;
  ok = write(dir + "/screen-one-table", kScreen, shrScreenFile(oneTable)) && ok;
  return ok ? 0 : 1;
}
