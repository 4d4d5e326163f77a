#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/bounded_text.h"

namespace brackwater {

// A file name as the listing shows it. DOS names are 30 characters, blank
// padded; the longest of any file system the program reads.
inline constexpr std::size_t kFileNameLength = 30;
using FileName = BoundedText<kFileNameLength>;

// The words at the start of a file that carries its own load address and
// length: bytes 0-1 (a binary file's load address, a BASIC program's
// length) and bytes 2-3 (a binary file's length).
struct HeaderWords {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
};

// Lengths of those headers: a binary file's address and length, a BASIC
// program's length.
inline constexpr std::int32_t kBinaryHeaderLength = 4;
inline constexpr std::int32_t kBasicHeaderLength = 2;

// What kind of file an entry holds, as the exporters and the listing need
// to know it, whatever the file system calls it. The flags follow the type
// bits a file system may combine; `exact` names a file of exactly one kind.
struct FileKind {
  enum class Exact : std::uint8_t { Other, Text, IntegerBasic, Applesoft, Binary };
  bool text = false;    // a text file
  bool binary = false;  // a binary file: a load address and a length first
  bool basic = false;   // a BASIC program: its length first
  Exact exact = Exact::Other;
};

// One entry of a volume, whatever its file system: its names and type as
// the entry holds them, and once the file has been opened, its header
// words and its true length. Listing, writing and exports all read these
// facts; none reads the volume's own structures.
struct FileEntry {
  FileName shownName;  // as the listing shows it
  FileName hostName;   // as a host file name; empty when nothing of it is usable
  // The name's bytes as the entry stores them (high bits and padding kept).
  std::array<std::uint8_t, kFileNameLength> storedName{};
  // How many of those bytes belong to the name (DOS keeps a deleted file's
  // list track in the last one); blanks at its end are padding.
  std::uint8_t storedNameLength = kFileNameLength;

  std::uint8_t nativeType = 0;  // the type as the file system stores it (DOS: the type byte, lock bit too)
  std::string_view typeLetters;  // the type as the listing shows it (text of static storage)
  FileKind kind;
  // The type in ProDOS terms, which every file system can be mapped to.
  std::uint8_t fileType = 0;
  std::uint16_t auxType = 0;
  // False while the aux type waits for the file's own data (a DOS binary
  // file's load address is in its header): until it is opened.
  bool auxTypeKnown = true;

  bool locked = false;
  std::uint16_t sectorCount = 0;  // the size the entry claims, in its file system's units

  // Known once the file is opened.
  bool opened = false;        // its places on the volume were read
  bool holdsNoData = false;   // it has no data at all
  int indexSectors = 0;       // the sectors that say where its data lies (DOS: track/sector lists)
  bool hasHeader = false;     // a binary or BASIC file whose header was read
  HeaderWords header;
  // The file's length by its type: a binary file's length word plus its
  // header, a BASIC program's plus its length word, a text file up to its
  // first zero byte or hole, anything else every sector it spans.
  std::int32_t dataLength = 0;
  std::int32_t spannedLength = 0;  // every sector it spans, holes included
};

// What opening a file gave.
enum class FactsOutcome {
  Ready,   // places, header and length known
  Empty,   // the file holds no data at all
  Failed,  // a fault, already reported, keeps the facts from being known
};

}  // namespace brackwater
