// make_index_disks DIR MANIFEST: writes a small collection of images into
// DIR, in folders, for tests/check_archive_index.py, which indexes it with
// `ls -r --json --hash` and queries the index as docs/archives.md shows.
// The collection holds the same program, the same binary and the same text
// on several disks (under DOS and ProDOS), a file named STARTUP on three
// disks, an empty file on two ProDOS volumes, names with a blank, and one file
// that is no image. MANIFEST names every image and, for each file, the data a
// copy of it holds (DOS binaries without their address and length, BASIC
// programs without their length word), in hexadecimal.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/prodos_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace testing = brackwater::testing;
namespace pd = brackwater::testing::prodos;

struct Image {
  std::string path;                   // relative to DIR
  Bytes bytes;
  std::map<std::string, Bytes> data;  // path on the volume -> what a copy holds
};

Bytes pattern(std::size_t length, std::uint8_t seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

std::string hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// Names here are plain ASCII without quotes or backslashes.
std::string manifest(const std::vector<Image>& images, const std::vector<std::string>& others) {
  std::string json = "{\"images\": [";
  for (std::size_t i = 0; i < images.size(); ++i) {
    json += (i ? ", " : "") + std::string("{\"path\": \"") + images[i].path + "\", \"files\": {";
    bool first = true;
    for (const auto& [name, bytes] : images[i].data) {
      json += (first ? "" : ", ") + std::string("\"") + name + "\": \"" + hex(bytes) + "\"";
      first = false;
    }
    json += "}}";
  }
  json += "], \"not_images\": [";
  for (std::size_t i = 0; i < others.size(); ++i) json += (i ? ", \"" : "\"") + others[i] + "\"";
  return json + "]}\n";
}

bool write(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_index_disks: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

std::vector<Image> collection() {
  const Bytes program = pattern(120, 0x10);  // the Applesoft program's bytes
  const Bytes code = pattern(700, 0x20);     // a binary file loaded at $300
  const Bytes notes = testing::DiskBuilder::textContents("HIGH SCORES\nAAA 1000\nBBB 900\n");
  const Bytes boot = testing::DiskBuilder::textContents("RUN HELLO\n");
  const Bytes log = pattern(900, 0x30);

  testing::DiskBuilder games;
  games.addFile("HELLO", testing::kTypeApplesoft, testing::DiskBuilder::basicContents(program), /*locked=*/true);
  games.addFile("CHIME", testing::kTypeBinary, testing::DiskBuilder::binaryContents(0x300, code));
  games.addFile("NOTES", testing::kTypeText, notes);
  const std::map<std::string, Bytes> gamesData{{"HELLO", program}, {"CHIME", code}, {"NOTES", notes}};

  testing::DiskBuilder bootDisk;
  bootDisk.addFile("STARTUP", testing::kTypeText, boot);

  const pd::VolumeLayout util = pd::volume(
      "UTIL", 280,
      {pd::file("STARTUP", program, 0xFC, 0x0801), pd::directory("TOOLS", {pd::file("CHIME", code, 0x06, 0x0300)}),
       pd::file("EMPTY", {}, 0x04)});
  const pd::VolumeLayout work = pd::volume("WORK", 280, {pd::file("EMPTY", {}, 0x04), pd::file("LOG", log, 0x06)});

  return {
      {"BACKUP/GAMES COPY.DSK", games.bytes(), gamesData},
      {"GAMES.DSK", games.bytes(), gamesData},
      {"UTIL.po", pd::buildVolume(util).image, {{"STARTUP", program}, {"TOOLS/CHIME", code}, {"EMPTY", {}}}},
      {"more/disks/BOOT.DSK", bootDisk.bytes(), {{"STARTUP", boot}}},
      // Beside the folder "more": in a walk of the folders it comes after
      // that folder's images, in a sort of whole paths before them (' ' < '/').
      {"more disks.DSK", bootDisk.bytes(), {{"STARTUP", boot}}},
      {"more/disks/WORK.po", pd::buildVolume(work).image, {{"EMPTY", {}}, {"LOG", log}}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_index_disks DIR MANIFEST\n");
    return 1;
  }
  try {
    const std::filesystem::path dir = argv[1];
    const std::vector<Image> images = collection();
    const std::vector<std::string> others{"README.TXT"};
    bool written = write(dir / "README.TXT", "Disks of the club's library, as sent in.\n");
    for (const Image& image : images) {
      written = write(dir / image.path, std::string(image.bytes.begin(), image.bytes.end())) && written;
    }
    return write(argv[2], manifest(images, others)) && written ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_index_disks: %s\n", error.what());
    return 1;
  }
}
