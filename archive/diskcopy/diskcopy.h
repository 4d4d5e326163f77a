#pragma once

// DiskCopy 4.2 images (.image, .dc, .dc42): an 84-byte big-endian header
// (the disk's name, the data and tag sizes and their checksums, the disk
// format), the 512-byte blocks in block order, then 12 bytes of tags per
// block. An Apple II disk inside is exactly a ProDOS-order block image.
// The format has no magic number: the header test below is the best there
// is. A checksum that does not match is a note; the blocks are still read,
// since they carry their own file system's checks.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brackwater::diskcopy {

inline constexpr std::size_t kHeaderLength = 0x54;
inline constexpr std::size_t kBlockLength = 512;

// Byte 0 (the name's length) below 64, bytes 0x52-0x53 01 00, a data size
// that is a non-zero multiple of 512 and a tag size a multiple of 12.
bool hasHeader(std::span<const std::uint8_t> bytes);

// Add each big-endian word, then rotate the 32-bit sum right by one bit.
std::uint32_t checksumOf(std::span<const std::uint8_t> bytes);

struct Note {
  enum class Kind : std::uint8_t { DataChecksumWrong, TagChecksumWrong };
  Kind kind = Kind::DataChecksumWrong;
  std::uint32_t stored = 0;
  std::uint32_t computed = 0;
};

struct Image {
  enum class Outcome : std::uint8_t {
    NotDiskCopy,     // the header test fails
    Read,            // `blocks` holds the disk
    SizesPastFile,   // the data and tags the header claims do not fit the file
    OtherDiskSize,   // data of a size no Apple II disk has (800, 1,600 or 2,880 blocks)
  };
  Outcome outcome = Outcome::NotDiskCopy;
  std::string name;  // the disk's name, Mac OS Roman bytes as stored
  std::uint32_t dataSize = 0;
  std::uint32_t tagSize = 0;
  std::uint8_t diskFormat = 0;  // 0 400 KB GCR, 1 800 KB GCR, 2 720 KB MFM, 3 1,440 KB MFM
  std::uint8_t formatByte = 0;
  std::uint32_t blockCount = 0;
  std::vector<std::uint8_t> blocks;  // when Read: ProDOS order, block 0 first
  std::vector<Note> notes;
};

Image readImage(std::span<const std::uint8_t> bytes);

}  // namespace brackwater::diskcopy
