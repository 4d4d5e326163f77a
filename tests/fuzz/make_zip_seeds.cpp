// make_zip_seeds DIR: writes zip archives made with libzip's writer as the
// seeds of the zip target: folders, stored and deflated members, an empty
// one, an encrypted one, and an archive holding one disk image.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/zip_builder.h"

namespace {

using namespace brackwater::testing;

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return true;  // a kind this libzip cannot write
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<std::uint8_t> text() {
  const std::string words = "10 HOME\r20 PRINT \"ZIP\"\r30 GOTO 20\r";
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 30; ++i) bytes.insert(bytes.end(), words.begin(), words.end());
  for (int i = 0; i < 500; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 37));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_zip_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<std::uint8_t> data = text();
  std::vector<std::uint8_t> disk(16 * 256 * 4, 0);
  for (std::size_t i = 0; i < disk.size(); i += 13) disk[i] = static_cast<std::uint8_t>(i);
  bool ok = write(dir + "/several.zip", buildZip({{.name = "GAMES/", .directory = true},
                                                  {.name = "GAMES/HELLO.BAS", .data = data},
                                                  {.name = "GAMES/NOTES.TXT", .data = data, .deflate = false},
                                                  {.name = "EMPTY", .data = {}},
                                                  {.name = "\x82T\x82", .data = {1, 2, 3}, .cp437Name = true}}));
  ok = write(dir + "/one-disk.zip", buildZip({{.name = "GAME.DSK", .data = disk}})) && ok;
  ok = write(dir + "/encrypted.zip", buildZip({{.name = "SECRET", .data = data, .password = "apple"}})) && ok;
  return ok ? 0 : 1;
}
