/*
 * Lays out SoftCard CP/M volumes in a 143,360-byte DOS-order image for the tests. buildVolume
 * walks the layout's files in order, giving each 16 KB extent the next of the 64 directory entries
 * and each run of 8 records the next 1 KB block from block 2 upwards, and records both under a
 * "user:NAME" key. Every write goes through BuiltVolume::entry and blockByte, which bounds-check
 * and then map a block and byte through imageOffset: block / 4 picks the track counting from track
 * 3, and dosSectorOf turns the CP/M sector into a DOS sector. Directory entries fill blocks 0 and
 * 1, 32 to a block.
 */
#include "tests/cpm_builder.h"

#include <algorithm>
#include <stdexcept>

namespace brackwater::testing::cpm {
namespace {

// 35 tracks × 16 sectors × 256 bytes = 143,360.
constexpr std::size_t kDiskBytes = 35 * 16 * 256;
// Tracks 0-2 come before the CP/M area, and buildVolume leaves them zero.
constexpr int kFirstTrack = 3;
constexpr int kBlockBytes = 1024;
// 128 blocks of 1 KB fill tracks 3-34 exactly: 32 tracks × 4 KB = 128 KB.
constexpr int kBlocks = 128;
constexpr int kRecordBytes = 128;
// 128 records of 128 bytes make one 16 KB extent.
constexpr int kRecordsPerExtent = 128;
// 64 entries × 32 bytes = 2 KB, the first two blocks, which is why file blocks start at 2.
constexpr int kEntries = 64;
// The DOS sector each CP/M sector of a track lies in: CP/M sector L is
// physical sector 3L mod 16, and physical sector P is DOS sector
// (P * 7) mod 15 but for 15 (DOS sector 15).
int dosSectorOf(int cpmSector) {
  // 3 is coprime to 16 and 7 is coprime to 15, so both steps are permutations and each CP/M sector
  // 0-15 lands on a distinct DOS sector. Example: CP/M sector 8 is physical 24 mod 16 = 8, which
  // is DOS sector 56 mod 15 = 11.
  int physical = (3 * cpmSector) % 16;
  // (P × 7) mod 15 only yields 0-14, so physical sector 15 is sent to DOS sector 15 directly.
  return physical == 15 ? 15 : (physical * 7) % 15;
}

void setName(std::uint8_t* entry, const std::string& name) {
  // The name is split at the first dot; with no dot, substr takes the whole name and the extension
  // is empty.
  std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  // The base must have 1-8 characters and the extension at most 3; otherwise invalid_argument is
  // thrown.
  if (base.empty() || base.size() > 8 || extension.size() > 3) throw std::invalid_argument("CP/M name: " + name);
  // All 11 name bytes are first set to spaces, which also clears bit 7 of the extension bytes, so
  // attributes must be set after this call.
  std::fill(entry + kName, entry + kName + 11, ' ');
  std::copy(base.begin(), base.end(), entry + kName);
  std::copy(extension.begin(), extension.end(), entry + kExtension);
}

}  // namespace

std::size_t imageOffset(int block, int at) {
  // A 1 KB block spans four 256-byte CP/M sectors, and a 4 KB track holds four blocks. Example:
  // byte 256 of block 2 is CP/M sector 9 on track 3, which dosSectorOf maps to DOS sector 2.
  int cpmSector = 4 * (block % 4) + at / 256;
  int track = kFirstTrack + block / 4;
  return static_cast<std::size_t>(track) * 4096 + static_cast<std::size_t>(dosSectorOf(cpmSector)) * 256 +
         static_cast<std::size_t>(at % 256);
}

std::uint8_t* BuiltVolume::entry(int index) {
  if (index < 0 || index >= kEntries) throw std::out_of_range("CP/M directory entry");
  // There are 32 entries per 1 KB block: entry 33 is byte 32 of block 1.
  return blockByte(index / 32, (index % 32) * 32);
}

std::uint8_t* BuiltVolume::blockByte(int block, int at) {
  // A block outside 0-127 or a byte outside 0-1023 throws out_of_range instead of writing past the
  // image.
  if (block < 0 || block >= kBlocks || at < 0 || at >= kBlockBytes) throw std::out_of_range("CP/M block");
  return &image[imageOffset(block, at)];
}

BuiltVolume buildVolume(const VolumeLayout& layout) {
  BuiltVolume built;
  built.image.assign(kDiskBytes, 0);
  // The data tracks start as $E5, so the unwritten parts of blocks and the entries never used read
  // back as $E5; tracks 0-2 stay zero.
  std::fill(built.image.begin() + kFirstTrack * 4096, built.image.end(), 0xE5);
  int nextEntry = 0;
  // Blocks 0 and 1 hold the directory.
  int nextBlock = 2;
  for (const FileLayout& file : layout.files) {
    const std::string key = std::to_string(file.user) + ":" + file.name;
    // Whole 128-byte records, rounded up. Example: BIG.DAT's 40,000 bytes are 313 records, which
    // gives three extents of 128, 128 and 57 records and 16 + 16 + 8 = 40 blocks.
    const int records = static_cast<int>((file.data.size() + kRecordBytes - 1) / kRecordBytes);
    // An empty file still takes one extent, with zero records and no blocks.
    int extents = std::max(1, (records + kRecordsPerExtent - 1) / kRecordsPerExtent);
    // A file of exactly 16,384 bytes is 128 records, one full extent; the flag adds a second
    // extent with zero records.
    if (file.emptyLastExtent && records > 0 && records % kRecordsPerExtent == 0) ++extents;
    std::vector<std::uint8_t> bytes = file.data;
    // The last record is filled out with file.pad, and these padded bytes are what the blocks
    // receive.
    bytes.resize(static_cast<std::size_t>(records) * kRecordBytes, file.pad);
    for (int extent = 0; extent < extents; ++extent) {
      // Running out of entries here, or out of blocks below, throws length_error.
      if (nextEntry == kEntries) throw std::length_error("CP/M directory full");
      std::uint8_t* entry = built.entry(nextEntry);
      built.entries[key].push_back(nextEntry++);
      std::fill(entry, entry + 32, 0);
      entry[kUser] = file.user;
      setName(entry, file.name);
      // Read-only, system and archived are bit 7 of the three extension bytes.
      if (file.readOnly) entry[kExtension] |= 0x80;
      if (file.system) entry[kExtension + 1] |= 0x80;
      if (file.archived) entry[kExtension + 2] |= 0x80;
      // The extent number is split into a low byte of 0-31 and a high byte holding the rest.
      entry[kExtentLow] = static_cast<std::uint8_t>(extent % 32);
      entry[kExtentHigh] = static_cast<std::uint8_t>(extent / 32);
      const int first = extent * kRecordsPerExtent;
      // The records left for this extent, clamped to 0-128; the trailing empty extent gets 0.
      const int count = std::clamp(records - first, 0, kRecordsPerExtent);
      entry[kRecords] = static_cast<std::uint8_t>(count);
      // One map slot and one block per 8 records (8 × 128 = 1 KB); since count is at most 128,
      // slot stays within the 16-byte map.
      for (int slot = 0; slot * 8 < count; ++slot) {
        if (nextBlock == kBlocks) throw std::length_error("CP/M disk full");
        const int block = nextBlock++;
        entry[kMap + static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(block);
        built.blocks[key].push_back(block);
        // first is a multiple of 128 and each slot starts at a multiple of 8, so record % 8 is the
        // record's place in its block.
        for (int record = slot * 8; record < std::min(count, slot * 8 + 8); ++record) {
          const std::size_t from = static_cast<std::size_t>(first + record) * kRecordBytes;
          for (int at = 0; at < kRecordBytes; ++at) {
            *built.blockByte(block, (record % 8) * kRecordBytes + at) = bytes[from + static_cast<std::size_t>(at)];
          }
        }
      }
    }
  }
  return built;
}

FileLayout file(const std::string& name, std::vector<std::uint8_t> data, std::uint8_t user) {
  FileLayout layout;
  layout.name = name;
  layout.data = std::move(data);
  layout.user = user;
  return layout;
}

std::vector<std::uint8_t> cpmText(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  // Ctrl-Z is always appended, even to empty text; buildVolume then pads the rest of the record
  // with the default pad, which is also $1A.
  bytes.push_back(0x1A);
  return bytes;
}

VolumeLayout everyKindOfFile() {
  auto pattern = [](std::size_t n, unsigned seed) {
    std::vector<std::uint8_t> bytes(n);
    // Deterministic bytes that depend on the index and the seed, so files built with different
    // seeds differ.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed * 13 + i / 256) & 0xFF);
    return bytes;
  };
  VolumeLayout layout;
  layout.files.push_back(file("README.TXT", cpmText("Hello from CP/M\n  indented line\n")));
  layout.files.push_back(file("PROG.COM", pattern(384, 1)));
  layout.files.push_back(file("BIG.DAT", pattern(40000, 2)));
  FileLayout boundary = file("EXACT.DAT", pattern(16384, 3));
  boundary.emptyLastExtent = true;
  layout.files.push_back(boundary);
  layout.files.push_back(file("EMPTY.BAK", {}));
  FileLayout locked = file("LOCKED.COM", pattern(200, 4));
  locked.readOnly = true;
  layout.files.push_back(locked);
  FileLayout hidden = file("HIDDEN.SYS", pattern(128, 5));
  hidden.system = true;
  hidden.readOnly = true;
  layout.files.push_back(hidden);
  layout.files.push_back(file("NOTES", cpmText("user one\n"), 1));
  layout.files.push_back(file("README.TXT", cpmText("the other readme\n"), 15));
  return layout;
}

}  // namespace brackwater::testing::cpm
