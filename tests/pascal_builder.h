#pragma once

// Builds Apple Pascal volumes from named fields, for the tests: the
// directory in blocks 2-5 (a volume entry, then one entry per file), each
// file a run of whole blocks from block 6 on in the order given, and TEXT
// files in the editor's page layout. A block image (block N at N * 512);
// toDosOrder() of the ProDOS builder gives the .dsk form.
//
// Damage is made by writing an entry's fields after the build (setWord),
// or by placing a file where the layout says (firstBlock, nextBlock).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brackwater::testing::pascal {

enum Kind : std::uint16_t {
  kUntyped = 0,
  kBad = 1,
  kCode = 2,
  kText = 3,
  kInfo = 4,
  kData = 5,
  kGraf = 6,
  kFoto = 7,
  kSvol = 8,
};

struct Date {
  int year = 0;  // full year, 1900-2039; 0: no date
  int month = 0;
  int day = 0;
};

struct FileLayout {
  std::string name;
  std::uint16_t kind = kData;
  std::vector<std::uint8_t> data;
  std::optional<Date> date;
  // Where it lies and how long it is, when not where and as its data put it.
  std::optional<std::uint16_t> firstBlock;
  std::optional<std::uint16_t> nextBlock;
  std::optional<std::uint16_t> lastBytes;
};

struct VolumeLayout {
  std::string name = "BLANK";
  std::uint16_t totalBlocks = 280;
  std::optional<std::uint16_t> fileCount;  // when not the number of files
  Date dateSet{1980, 8, 14};
  std::vector<FileLayout> files;
  std::uint32_t imageBlocks = 0;  // the image's size in blocks; 0: the volume's
};

// Offsets in a directory entry of 26 bytes.
inline constexpr std::size_t kFirstBlock = 0x00;
inline constexpr std::size_t kNextBlock = 0x02;
inline constexpr std::size_t kKindWord = 0x04;
inline constexpr std::size_t kNameLength = 0x06;
inline constexpr std::size_t kVolumeBlocks = 0x0E;
inline constexpr std::size_t kFileCount = 0x10;
inline constexpr std::size_t kLastBytes = 0x16;
inline constexpr std::size_t kDate = 0x18;

struct BuiltVolume {
  std::vector<std::uint8_t> image;  // block N at N * 512
  // Directory entry `index` (0: the volume's own), where it lies in the image.
  std::uint8_t* entry(std::size_t index);
};

BuiltVolume buildVolume(const VolumeLayout& layout);

FileLayout file(const std::string& name, std::uint16_t kind, std::vector<std::uint8_t> data);
VolumeLayout volume(const std::string& name, std::vector<FileLayout> files);

// Lines as a TEXT file stores them: the 1,024-byte header, then 1 KB pages
// of whole lines, leading blanks as DLE and 32 + their count, CR at each
// line's end, zeros to the page's end.
std::vector<std::uint8_t> textFile(const std::vector<std::string>& lines);

std::uint16_t encodeDate(const Date& date);
void setWord(BuiltVolume& volume, std::size_t entry, std::size_t offset, std::uint16_t value);

// One file of every kind, a TEXT file among them.
VolumeLayout everyKind();

}  // namespace brackwater::testing::pascal
