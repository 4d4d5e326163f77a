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

// A path from the volume root, names joined by '/': 32 levels of 15-character
// names at most.
inline constexpr std::size_t kPathLength = 512;
using PathText = BoundedText<kPathLength>;

// Which catalog an entry is listed in: DOS's CATALOG line, or the ProDOS
// catalog (BASIC.SYSTEM's 80-column CATALOG), directory by directory.
enum class CatalogForm : std::uint8_t { Dos, Prodos };

// A date and time as a file system keeps it; absent when it keeps none.
struct DateStamp {
  bool present = false;
  std::uint16_t year = 0;  // full year
  std::uint8_t month = 0;  // 1-12
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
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
  // The file system's own name of the kind, where it has names for kinds
  // (Apple Pascal: "text", "code"); text of static storage.
  std::string_view nativeKind;
  FileKind kind;
  // A text file in Apple Pascal's layout: a 1 KB header, then 1 KB pages
  // of lines, leading blanks kept as DLE and 32 + their count.
  bool pagedText = false;
  // The type in ProDOS terms, which every file system can be mapped to.
  std::uint8_t fileType = 0;
  std::uint16_t auxType = 0;
  // False while the aux type waits for the file's own data (a DOS binary
  // file's load address is in its header): until it is opened.
  bool auxTypeKnown = true;

  bool locked = false;
  std::uint16_t sectorCount = 0;  // the size the entry claims, in its file system's units

  // File systems with directories, dates and forks (ProDOS).
  CatalogForm form = CatalogForm::Dos;
  PathText path;         // from the volume root, the volume's name left out; empty on DOS
  PathText hostFolders;  // the host folders the output goes in, each name ending in '/'
  bool directory = false;
  // A DOS catalog divider, under the rules DOS reads by: an entry whose
  // track/sector list lies off the disk and whose sector count is 0. It
  // holds no data and opening it reports no fault.
  bool divider = false;
  bool emptyIsAFile = false;  // a file of no bytes is still written, empty
  bool endsAtCtrlZ = false;   // CP/M text: lines end in CR LF, the text at the first Ctrl-Z
  std::uint8_t storageType = 0;
  std::uint8_t access = 0;
  std::uint16_t blocksUsed = 0;
  std::uint32_t eof = 0;
  std::uint32_t resourceEof = 0;  // an extended file's resource fork
  bool hasResourceFork = false;
  bool isResourceFork = false;    // these facts are of the resource fork, written byte for byte
  DateStamp created;
  DateStamp modified;
  // Records of an archive of files: how the fork is stored.
  bool archived = false;
  std::string_view compression;     // "LZW/2", "uncompressed" (text of static storage)
  std::uint32_t compressedSize = 0;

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

// Bytes at the start of a file's data that hold its header words: on DOS a
// binary file's address and length, a BASIC program's length; none where
// the directory entry holds them (ProDOS: aux type and end of file).
inline std::int32_t headerLengthInData(const FileEntry& entry) {
  if (entry.form != CatalogForm::Dos) return 0;
  if (entry.kind.binary) return kBinaryHeaderLength;
  return entry.kind.basic ? kBasicHeaderLength : 0;
}

// What opening a file gave.
enum class FactsOutcome {
  Ready,   // places, header and length known
  Empty,   // the file holds no data at all
  Failed,  // a fault, already reported, keeps the facts from being known
};

}  // namespace brackwater
