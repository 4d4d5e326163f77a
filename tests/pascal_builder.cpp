/*
 * Lays a Pascal volume out as a flat image of 512-byte blocks. buildVolume sizes the image, fills
 * directory entry 0 for the volume, then copies each file's data to its first block and fills its
 * entry; a file that names no blocks of its own starts where the furthest earlier file ended.
 * Entries are 26-byte records from byte 1024, reached through BuiltVolume::entry, which setWord
 * also uses to change a built entry. Words are stored low byte first. textFile makes the page
 * layout of a TEXT file's data, and everyKind puts one file of each kind on a volume.
 */
#include "tests/pascal_builder.h"

#include <algorithm>
#include <stdexcept>

namespace brackwater::testing::pascal {
namespace {

// The directory starts at block 2 and files at block 6, after the four directory blocks; a TEXT
// page spans two blocks.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kDirectoryStart = 2 * kBlock;
constexpr std::size_t kEntrySize = 26;
constexpr std::uint16_t kFirstFileBlock = 6;
constexpr std::size_t kPage = 1024;

void putWord(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

// Index 77 is the last accepted, so the entries end at 1024 + 78 * 26 = 3052, inside block 5.
std::uint8_t* BuiltVolume::entry(std::size_t index) {
  if (index > 77) throw std::invalid_argument("no such directory entry");
  return image.data() + kDirectoryStart + index * kEntrySize;
}

// Packs month into the low 4 bits, day into the next 5 and the year into the top 7. Years from
// 2000 store year - 2000, so 1981-03-17 gives (81 << 9) | (17 << 4) | 3 = 41747. Year 0 gives 0.
std::uint16_t encodeDate(const Date& date) {
  if (date.year == 0) return 0;
  int year = date.year >= 2000 ? date.year - 2000 : date.year - 1900;
  return static_cast<std::uint16_t>((year << 9) | (date.day << 4) | date.month);
}

void setWord(BuiltVolume& volume, std::size_t entry, std::size_t offset, std::uint16_t value) {
  putWord(volume.entry(entry) + offset, value);
}

BuiltVolume buildVolume(const VolumeLayout& layout) {
  if (layout.name.empty() || layout.name.size() > 7) throw std::invalid_argument("volume name of 1-7 characters");
  if (layout.files.size() > 77) throw std::invalid_argument("77 files at most");
  BuiltVolume built;
  // imageBlocks can make the image smaller or larger than the volume claims; the image starts
  // zero-filled, so unused blocks and unused entries read as zeros.
  std::uint32_t blocks = layout.imageBlocks != 0 ? layout.imageBlocks : layout.totalBlocks;
  built.image.assign(std::size_t{blocks} * kBlock, 0);
  std::uint8_t* volume = built.entry(0);
  putWord(volume + kNextBlock, kFirstFileBlock);
  volume[kNameLength] = static_cast<std::uint8_t>(layout.name.size());
  std::copy(layout.name.begin(), layout.name.end(), volume + 7);
  putWord(volume + kVolumeBlocks, layout.totalBlocks);
  putWord(volume + kFileCount,
          layout.fileCount.value_or(static_cast<std::uint16_t>(layout.files.size())));
  // Offset 0x14 of the volume entry holds the date the volume was set.
  putWord(volume + 0x14, encodeDate(layout.dateSet));
  std::uint16_t next = kFirstFileBlock;
  for (std::size_t index = 0; index < layout.files.size(); ++index) {
    const FileLayout& file = layout.files[index];
    if (file.name.size() > 15) throw std::invalid_argument("file name of 15 characters at most");
    const std::size_t size = file.data.size();
    // A file takes whole blocks and at least one: 0 bytes take 1 block, 1030 bytes take 3.
    const auto dataBlocks = static_cast<std::uint16_t>(std::max<std::size_t>(1, (size + kBlock - 1) / kBlock));
    const std::uint16_t first = file.firstBlock.value_or(next);
    const std::uint16_t end = file.nextBlock.value_or(static_cast<std::uint16_t>(first + dataBlocks));
    // room stops the copy at the image's end, so a file placed past it, or a small imageBlocks,
    // copies only what fits, or nothing.
    const std::size_t room = built.image.size() > std::size_t{first} * kBlock
                                 ? built.image.size() - std::size_t{first} * kBlock
                                 : 0;
    std::copy_n(file.data.begin(), std::min(size, room), built.image.begin() + std::size_t{first} * kBlock);
    std::uint8_t* entry = built.entry(index + 1);
    putWord(entry + kFirstBlock, first);
    putWord(entry + kNextBlock, end);
    putWord(entry + kKindWord, file.kind);
    entry[kNameLength] = static_cast<std::uint8_t>(file.name.size());
    std::copy(file.name.begin(), file.name.end(), entry + 7);
    // The bytes used in the final block: 1030 gives 6, 1024 gives 512, and an empty file gives 0.
    std::uint16_t last = size % kBlock == 0 ? static_cast<std::uint16_t>(size == 0 ? 0 : kBlock)
                                            : static_cast<std::uint16_t>(size % kBlock);
    putWord(entry + kLastBytes, file.lastBytes.value_or(last));
    putWord(entry + kDate, encodeDate(file.date.value_or(Date{1981, 3, 17})));
    // Later files start after the highest end so far, so a file moved forward by nextBlock pushes
    // the rest along, and one moved back does not pull them onto earlier files.
    next = std::max(next, end);
  }
  return built;
}

FileLayout file(const std::string& name, std::uint16_t kind, std::vector<std::uint8_t> data) {
  FileLayout layout;
  layout.name = name;
  layout.kind = kind;
  layout.data = std::move(data);
  return layout;
}

VolumeLayout volume(const std::string& name, std::vector<FileLayout> files) {
  VolumeLayout layout;
  layout.name = name;
  layout.files = std::move(files);
  return layout;
}

std::vector<std::uint8_t> textFile(const std::vector<std::string>& lines) {
  // The output starts with the 1,024-byte header, all zeros.
  std::vector<std::uint8_t> bytes(kPage, 0);
  std::vector<std::uint8_t> page;
  auto flush = [&] {
    page.resize(kPage, 0);
    bytes.insert(bytes.end(), page.begin(), page.end());
    page.clear();
  };
  for (const std::string& line : lines) {
    std::vector<std::uint8_t> stored;
    // Leading blanks become DLE and 32 + their count: "  WRITE('HI')" is stored as 0x10, 34,
    // WRITE('HI'), 0x0D. A line of only blanks keeps the pair and the CR.
    std::size_t blanks = line.find_first_not_of(' ');
    if (blanks == std::string::npos) blanks = line.size();
    stored.push_back(0x10);
    stored.push_back(static_cast<std::uint8_t>(32 + blanks));
    stored.insert(stored.end(), line.begin() + static_cast<std::ptrdiff_t>(blanks), line.end());
    stored.push_back(0x0D);
    if (stored.size() > kPage) throw std::invalid_argument("a line longer than a page");
    // A line that would cross the page's end starts a new page, and the current one is padded with
    // zeros.
    if (page.size() + stored.size() > kPage) flush();
    page.insert(page.end(), stored.begin(), stored.end());
  }
  // The last partial page is written out; with no lines at all, one empty page still follows the
  // header, giving 2,048 bytes.
  if (!page.empty() || bytes.size() == kPage) flush();
  return bytes;
}

VolumeLayout everyKind() {
  std::vector<std::uint8_t> code(700);
  // i * 7 cut to a byte gives varied bytes; 700 of them take two blocks.
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i * 7);
  return volume("KINDS", {
                             file("SYSTEM.PASCAL", kCode, code),
                             file("HELLO.TEXT", kText, textFile({"PROGRAM TEST;", "BEGIN", "  WRITE('HI')", "END."})),
                             file("NUMBERS.DATA", kData, std::vector<std::uint8_t>(1030, 0x42)),
                             file("UNTYPED", kUntyped, std::vector<std::uint8_t>(512, 1)),
                             file("BAD.BAD", kBad, std::vector<std::uint8_t>(512, 2)),
                             file("DEBUG.INFO", kInfo, std::vector<std::uint8_t>(10, 3)),
                             file("PLOT.GRAF", kGraf, std::vector<std::uint8_t>(20, 4)),
                             file("SCREEN.FOTO", kFoto, std::vector<std::uint8_t>(8192, 5)),
                             file("SUB", kSvol, std::vector<std::uint8_t>(512, 6)),
                         });
}

}  // namespace brackwater::testing::pascal
