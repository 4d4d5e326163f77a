#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "convert/indexed_picture.h"
#include "extract/library_pair.h"
#include "host/file_system.h"
#include "host/stream_slots.h"
#include "fs/file_reader.h"
#include "report/run_events.h"
#include "extract/output_settings.h"

namespace brackwater {

// Room that the readable exports reuse from file to file.
struct ExportBuffers {
  std::vector<std::uint8_t> bytes;  // a file's bytes, then its converted text
  std::string text;                 // a listing
  IndexedPicture picture;
  std::vector<std::uint8_t> png;
};

// What the run keeps of the files it writes: none replaces the image or an
// earlier output, and each is written under a temporary name first.
struct OutputRecord {
  std::optional<FileIdentity> imageIdentity;  // no output file may replace the image
  // The output names written so far: a later file never replaces an earlier one.
  std::unordered_set<std::string> writtenNames{};
  // The folders made for files in subdirectories.
  std::unordered_set<std::string> madeFolders{};
  std::string temporaryPath{};     // of the output being written
  std::uint64_t bytesWritten = 0;  // to the output being written, for its report
};

// The run's tally: what decides its exit status beyond the walk itself.
struct RunTally {
  // A file that was to be written and was not fails the run at its end.
  bool outputFailed = false;
  // KEEPGOING's count: live files met, and those that failed.
  int liveFiles = 0;
  int failedFiles = 0;
};

// What a run does around each file it writes and lists.
class ListingHook {
 public:
  // A live file written, about to be listed.
  virtual void beforeListed(const FileEntry& facts) = 0;
  // A file that failed, or a deleted one recovered: it is not listed as
  // written.
  virtual void passedOver() = 0;

 protected:
  ~ListingHook() = default;
};

// What every per-file step of a run works with: the settings, the run's
// events, the host's files and the stream slots, the record of outputs and
// the tally, and once the volume is open, the reader of the file at hand.
struct Extraction {
  const OutputSettings& settings;
  RunEvents& events;
  FileSystem& files;
  StreamSlots& slots;
  OutputRecord output{};
  RunTally tally{};

  ExportBuffers buffers{};

  // PRINTSHOP: the library pair being built.
  LibraryPairBuild libraryPair{};

  FileReader* reader = nullptr;  // reads the file being written
  ListingHook* listingHook = nullptr;
};

}  // namespace brackwater
