#pragma once

// The Apple Pascal directory: blocks 2 to 5, read as one array of 26-byte
// entries. Entry 0 describes the volume, entries 1 to its file count one
// file each, a run of whole blocks. Every number in it may be wrong: the
// reading keeps what it finds and notes what does not hold together.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brackwater::pascal {

inline constexpr std::uint32_t kDirectoryBlock = 2;
inline constexpr std::uint32_t kDirectoryBlocks = 4;
inline constexpr std::uint32_t kFirstFileBlock = 6;  // the block after the directory
inline constexpr std::size_t kDirectoryBytes = kDirectoryBlocks * 512;
inline constexpr std::size_t kEntrySize = 26;
inline constexpr std::size_t kMostFiles = 77;
inline constexpr std::size_t kVolumeNameLength = 7;
inline constexpr std::size_t kFileNameLength = 15;
inline constexpr std::uint32_t kBlockSize = 512;

// The kinds of file, bits 0-3 of an entry's kind word.
enum Kind : std::uint8_t {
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

// A date word: month in bits 0-3, day in 4-8, year from 1900 in 9-15.
struct Date {
  bool present = false;
  int year = 0;  // full year
  int month = 0;
  int day = 0;
};
Date decodeDate(std::uint16_t word);

struct FileRecord {
  std::size_t slot = 0;        // its entry, 1 to 77
  std::string name;            // the name's bytes as stored, `nameLength` of them at most 15
  std::uint8_t nameLength = 0; // as stored
  std::uint16_t first = 0;
  std::uint16_t next = 0;
  std::uint16_t kindWord = 0;
  std::uint16_t lastBytes = 0;  // bytes used in the last block
  std::uint16_t date = 0;
  std::uint8_t kind() const { return static_cast<std::uint8_t>(kindWord & 0x0F); }
  // The run the entry gives holds at least one block, after the directory.
  bool runSound() const { return next > first && first >= kFirstFileBlock; }
  std::uint32_t blocks() const { return next > first ? std::uint32_t{next} - first : 0; }
  // Its length in bytes: every block but the last whole, then the bytes
  // used in the last (at most 512); 0 when the run holds no block.
  std::uint32_t eof() const;
};

struct Directory {
  std::string volumeName;
  std::uint16_t totalBlocks = 0;
  std::uint16_t fileCount = 0;  // as stored
  std::uint16_t dateSet = 0;
  std::vector<FileRecord> files;  // entries 1 to the file count, 77 at most
};

// Whether the first entry is a Pascal volume's: first block 0, next block
// 6, kind 0, a name of 1 to 7 printable characters, more than 6 blocks and
// no more than the image holds, at most 77 files. `bytes` is the
// directory's start, kEntrySize bytes at least.
bool holdsVolumeEntry(std::span<const std::uint8_t> bytes, std::uint32_t imageBlocks);

// The directory's entries; `bytes` is kDirectoryBytes long (shorter: the
// entries past its end are not read).
Directory readDirectory(std::span<const std::uint8_t> bytes);

}  // namespace brackwater::pascal
