#pragma once

// The records of an archive of files (NuFX, Binary II) as every format
// gives them: paths, ProDOS types, dates, access and two forks, each either
// whole and checked or with what stopped it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_entry.h"
#include "fs/volume.h"
#include "fs/volume_events.h"

namespace brackwater {

struct ArchivedFork {
  bool present = false;
  bool good = true;                  // `bytes` are the whole fork and passed every check
  std::string problem;               // when not good: what the reader found
  std::vector<std::uint8_t> bytes;
  std::uint32_t eof = 0;
  std::string_view compression;      // "uncompressed", "LZW/2"... (text of static storage)
  std::uint32_t compressedSize = 0;
  bool deferred = false;             // not expanded yet: ArchivedFiles::expand does it
};

struct ArchivedFile {
  std::vector<std::string> path;  // its parts, outermost folder first, as the archive names them
  bool directory = false;         // a folder the archive lists (Binary II)
  std::uint8_t fileType = 0;
  std::uint16_t auxType = 0;
  std::uint8_t access = 0xE3;
  std::uint8_t storageType = 0;
  DateStamp created;
  DateStamp modified;
  ArchivedFork data;
  ArchivedFork resource;
};

struct ArchivedFiles {
  std::string format;   // "NuFX", "Binary II"
  std::string name;     // the archive file's name, as the catalog heads it
  std::vector<ArchivedFile> files;
  // Damage of the archive itself (cut short, records that cannot be
  // found): reported after its records, and the run fails.
  std::vector<std::string> damage;
  // Expands a deferred fork of file `file` (its resource fork when
  // `resource`): afterwards it is good, or says its problem.
  std::function<void(std::size_t file, bool resource, ArchivedFork& fork)> expand;
};

// The records as a volume: listed in the ProDOS catalog form, one
// directory heading for each run of records in the same folder.
std::unique_ptr<Volume> makeFilesVolume(ArchivedFiles files, VolumeEvents& events);

}  // namespace brackwater
