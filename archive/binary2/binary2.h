#pragma once

// Binary II (.bny, .bqy): files one after another, each a 128-byte header
// and its data padded with zeros to a multiple of 128. Directories come
// before the files inside them and carry no data whatever their end of file
// says; phantom entries are skipped; squeezed entries (".QQ") are expanded.
// Every length is checked against the file and every expansion against a
// cap: a cut-short archive keeps the entries before the cut.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compress/squeeze.h"
#include "fs/file_entry.h"

namespace brackwater::binary2 {

inline constexpr std::size_t kHeaderLength = 128;
inline constexpr std::size_t kLongestName = 64;
inline constexpr std::size_t kLongestNativeName = 48;
// The most the data of all entries may take once expanded.
inline constexpr std::size_t kExpandedLimit = 32u << 20;

// Bytes 0-2 are 0A 47 4C and byte 18 is 02.
bool hasSignature(std::span<const std::uint8_t> bytes);

struct Entry {
  std::size_t headerOffset = 0;  // in the archive
  std::string storedName;        // as the header holds it: a name or a partial path with '/'
  std::string path;              // storedName, less ".QQ" when the entry was squeezed
  std::string nativeName;        // another system's name, when the header carries one
  std::string squeezedName;      // the name inside a squeezed entry's own header

  // The ProDOS fields with their GS/OS high parts joined on.
  std::uint16_t access = 0;
  std::uint16_t fileType = 0;
  std::uint32_t auxType = 0;
  std::uint16_t storageType = 0;
  std::uint32_t blocks = 0;  // informational
  std::uint32_t eof = 0;     // as stored: a squeezed entry's squeezed length
  std::uint16_t modifiedDate = 0, modifiedTime = 0, createdDate = 0, createdTime = 0;  // ProDOS words
  DateStamp modified;        // absent when the words are zero or name no possible date
  DateStamp created;
  std::uint8_t operatingSystem = 0;  // 0 ProDOS, 1 DOS 3.3, ...
  std::uint16_t nativeType = 0;
  std::uint8_t dataFlags = 0;        // bit 7 squeezed, bit 6 encrypted, bit 0 sparse
  std::uint8_t version = 0;
  std::uint8_t filesToFollow = 0;

  bool directory = false;  // file type $0F or storage type $0D: no data
  bool squeezed = false;   // expanded from a squeezed stream into `data`
  bool dataGood = true;    // false: `data` is empty and a note says why
  std::vector<std::uint8_t> data;
};

struct Note {
  enum class Kind : std::uint8_t {
    HeaderCutShort,      // the file ends inside a header
    NotAHeader,          // something other than a header or zero padding where one should start
    DataCutShort,        // an entry's data run past the end of the file; the entry is left out
    FewerFilesThanSaid,  // the archive ends while the last header still promised more
    NameTooLong,         // a name length above 64 (the name is cut to 64)
    SqueezeFailed,       // a squeezed entry that cannot be expanded (see `squeeze`)
    Encrypted,           // an encrypted entry, whose data cannot be read
    TooLarge,            // the entries' data would pass the cap
  };
  Kind kind = Kind::NotAHeader;
  std::size_t offset = 0;    // of the header concerned, or where one should have started
  std::string name;          // the entry's stored name, when there is one
  SqueezeOutcome squeeze = SqueezeOutcome::Expanded;  // SqueezeFailed: why
  std::size_t filesMissing = 0;                       // FewerFilesThanSaid: how many
};

struct Archive {
  std::vector<Entry> entries;  // in archive order, phantoms left out
  std::vector<Note> notes;
  std::size_t phantomsSkipped = 0;
  bool cutShort = false;  // the file ends inside a header or an entry's data
  // Set when the archive holds exactly one entry, a file read whole, that
  // looks like a disk image or an archive: such a Binary II file stands for
  // that file, by that file's name; the caller decides by its content.
  std::optional<std::size_t> soleImageOrArchive;
};

// Reads every header and its data. Not a Binary II file: no entries, one
// NotAHeader note at offset 0.
Archive readArchive(std::span<const std::uint8_t> bytes, std::size_t limit = kExpandedLimit);

// Whether a file looks like a disk image or an archive: by its signature
// (gzip, zip, NuFX, Binary II, 2IMG, WOZ), its name's ending, its type
// ($E0 with a ShrinkIt, Binary II or DiskCopy aux type) or a disk's size.
bool looksLikeImageOrArchive(const Entry& entry);

}  // namespace brackwater::binary2
