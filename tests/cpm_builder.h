#pragma once

// Builds CP/M volumes as the Apple II SoftCard writes them on a 140 KB
// disk, from named fields, for the tests: files of any user number with
// their attributes, each laid out in extents of 16 KB (one directory entry
// each) over 1 KB allocation blocks taken from block 2 upwards. The image
// is a 143,360-byte DOS-order dump; the data tracks hold $E5 where no file
// wrote, as on a freshly formatted disk.
//
// Damage is done by the tests on the built directory entries themselves,
// through entry() and the field offsets below. Errors in the caller's
// arguments throw, which GoogleTest reports as a failure.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace brackwater::testing::cpm {

// Offsets in a 32-byte directory entry.
inline constexpr std::size_t kUser = 0;
inline constexpr std::size_t kName = 1;       // 8 bytes, then the extension's 3
inline constexpr std::size_t kExtension = 9;  // bit 7: 9 read-only, 10 system, 11 archived
inline constexpr std::size_t kExtentLow = 12;
inline constexpr std::size_t kS1 = 13;
inline constexpr std::size_t kExtentHigh = 14;
inline constexpr std::size_t kRecords = 15;
inline constexpr std::size_t kMap = 16;  // 16 one-byte block numbers

struct FileLayout {
  std::string name;  // "NAME.EXT" or "NAME": up to 8 and 3 characters
  std::uint8_t user = 0;
  bool readOnly = false;
  bool system = false;
  bool archived = false;
  std::vector<std::uint8_t> data;  // its last record padded to 128 bytes with `pad`
  std::uint8_t pad = 0x1A;
  // A file that ends on a 16 KB boundary gets the empty extent CP/M adds.
  bool emptyLastExtent = false;
};

struct VolumeLayout {
  std::vector<FileLayout> files;
};

struct BuiltVolume {
  std::vector<std::uint8_t> image;  // DOS order
  // By "user:NAME.EXT": the directory entries (0-63) each extent took, in
  // extent order, and every block the file took.
  std::map<std::string, std::vector<int>> entries;
  std::map<std::string, std::vector<int>> blocks;

  // The 32 bytes of directory entry `index` (0-63).
  std::uint8_t* entry(int index);
  // Byte `at` (0-1023) of allocation block `block`.
  std::uint8_t* blockByte(int block, int at);
};

BuiltVolume buildVolume(const VolumeLayout& layout);

FileLayout file(const std::string& name, std::vector<std::uint8_t> data, std::uint8_t user = 0);

// Text as CP/M writes it: lines ending CR LF, the file padded with Ctrl-Z.
std::vector<std::uint8_t> cpmText(const std::string& text);

// One of each: a text file, a binary file whose bytes run to the end of its
// last record, a file of three extents, one ending on a 16 KB boundary with
// the empty extent after it, an empty file, read-only and system files,
// files of users 1 and 15, the same name under two users.
VolumeLayout everyKindOfFile();

// Where byte `at` of block `block` lies in a DOS-order image.
std::size_t imageOffset(int block, int at);

}  // namespace brackwater::testing::cpm
