#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/file_system.h"
#include "extract/output_settings.h"
#include "fs/file_entry.h"

namespace brackwater {

// The Printshop library pair: a name file of 16-byte name records and a data
// file of 572-byte picture records, record k of one belonging to record k of
// the other. Both sit beside the image, named after it with ".nam" and ".dat".
inline constexpr std::size_t kNameRecordSize = 16;
inline constexpr std::int32_t kPictureRecordSize = 572;
using NameRecord = std::array<char, kNameRecordSize>;

// The first 16 characters of the catalog name, blanks included.
NameRecord nameRecordOf(const FileName& catalogName);

// Derives the pair's paths from the image name: its text up to the last '.'
// of its final name, or the whole name without one, plus ".nam"/".dat", so
// the pair always sits beside the image.
void deriveLibraryPairNames(OutputSettings& settings);

// Deletes both files of the pair, if they are there.
void removeLibraryPair(FileSystem& files, const OutputSettings& settings);

// The pair of one run, built under temporary names beside the old pair and
// put in its place only once every picture the run took is stored in it, so
// the pair on the disk is always the whole of one run: an earlier one's if
// this run fails, never two runs' pictures mixed.
struct LibraryPairBuild {
  enum class Failure { None, CannotOpen, WriteFailed };
  std::unique_ptr<OutputFile> nameFile;
  std::unique_ptr<OutputFile> dataFile;
  std::string nameTemporary;
  std::string dataTemporary;
  Failure failure = Failure::None;  // a picture was not stored: the old pair stays
  bool started() const { return nameFile != nullptr; }
};

// Creates both temporaries. False, with neither left behind, when the host
// refuses either.
bool startLibraryPair(FileSystem& files, const OutputSettings& settings, LibraryPairBuild& pair);

// Closes and removes the temporaries: the old pair stays as it was.
void discardLibraryPair(FileSystem& files, LibraryPairBuild& pair);

enum class PairPlacing { Placed, Removed, NameFileFailed, DataFileFailed };

// At the end of a run in which no picture failed: the temporaries take the
// pair's names, or, when the run took no picture, the old pair is deleted.
// On a failure the temporaries are removed and the failing member named.
PairPlacing placeLibraryPair(FileSystem& files, const OutputSettings& settings, LibraryPairBuild& pair);

}  // namespace brackwater
