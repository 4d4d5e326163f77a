#pragma once

// Builds ProDOS volumes block by block from named fields, for the tests:
// files of every storage type (seedling, sapling, tree, sparse, extended
// with a resource fork), subdirectories, dates, GS/OS lower-case names and
// access bits, on volumes of any size up to 65,535 blocks. Blocks are
// allocated from low to high: boot blocks 0-1, the volume directory from
// block 2, the bitmap after it, then each entry's blocks in directory order
// (a subdirectory's chain, then its entries).
//
// The damage knobs change a built volume in place, by path, so a test can
// break exactly one thing. Errors in the caller's arguments throw, which
// GoogleTest reports as a failure.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brackwater::testing::prodos {

struct Stamp {
  int year = 0;  // full year, 1940-2039
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

struct FileLayout {
  std::string name;  // shown spelling: lower-case letters set GS/OS's lower-case bits
  std::uint8_t fileType = 0x06;
  std::uint16_t auxType = 0;
  std::uint8_t access = 0xC3;
  std::vector<std::uint8_t> data;
  std::optional<std::vector<std::uint8_t>> resource;  // present: an extended file
  bool sparse = false;                    // leave all-zero blocks out as holes
  std::optional<std::uint32_t> eof;       // an end of file other than data's length
  std::optional<Stamp> created;
  std::optional<Stamp> modified;
  bool directory = false;
  std::vector<FileLayout> children;         // a directory's entries
};

struct VolumeLayout {
  std::string name = "TEST";
  std::uint32_t totalBlocks = 280;
  std::optional<Stamp> created;
  std::uint32_t volumeDirectoryBlocks = 4;
  std::vector<FileLayout> files;
};

// Where the builder put one entry.
struct Placed {
  std::uint16_t entryBlock = 0;
  std::uint8_t slot = 0;  // 0-12 in entryBlock
  std::uint16_t keyBlock = 0;
  std::vector<std::uint16_t> blocks;  // every block it took, key first (a directory: its chain)
};

struct BuiltVolume {
  std::vector<std::uint8_t> image;  // block N at N*512
  std::uint32_t totalBlocks = 0;
  std::uint16_t bitmapPointer = 6;
  std::map<std::string, Placed> placed;  // by path from the root, "" for the volume directory

  std::uint8_t* block(std::uint32_t number);
  std::uint8_t* entry(const std::string& path);
};

BuiltVolume buildVolume(const VolumeLayout& layout);

// Named fields in one call; the rest are set by assignment.
FileLayout file(const std::string& name, std::vector<std::uint8_t> data, std::uint8_t fileType = 0x06,
              std::uint16_t auxType = 0);
FileLayout directory(const std::string& name, std::vector<FileLayout> children);
VolumeLayout volume(const std::string& name, std::uint32_t totalBlocks, std::vector<FileLayout> files);

// Bytes that differ from block to block: n bytes from `seed` on.
std::vector<std::uint8_t> pattern(std::size_t n, unsigned seed);

// One of each: a seedling, a sapling, a sparse tree, a sparse sapling whose first
// block is a hole, an empty file, a locked text file, an extended file, and
// subdirectories three deep with mixed-case names and dates.
VolumeLayout everyKindOfFile(std::uint32_t totalBlocks = 280);

// The stored form of a ProDOS date and time.
std::uint32_t encodeStamp(const Stamp& stamp);

// Damage and changes, by path.
void setIndexPointer(BuiltVolume& volume, std::uint16_t indexBlock, std::size_t position, std::uint16_t pointer);
void setNextLink(BuiltVolume& volume, std::uint16_t block, std::uint16_t next);
void setBitmapFree(BuiltVolume& volume, std::uint32_t block, bool free);
void setFileCount(BuiltVolume& volume, const std::string& directoryPath, std::uint16_t count);
// What ProDOS's DESTROY does: first byte cleared, file count down, every
// block freed, index blocks' halves exchanged.
void destroy(BuiltVolume& volume, const std::string& path);

// A 280-block image in DOS 3.3 sector order (a .dsk), derived from the
// physical sector interleaves of both systems.
std::vector<std::uint8_t> toDosOrder(const std::vector<std::uint8_t>& blocks);

}  // namespace brackwater::testing::prodos
