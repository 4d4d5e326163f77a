#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "host/file_system.h"
#include "report/run_settings.h"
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
void deriveLibraryPairNames(RunSettings& settings);

// Deletes both files of the pair, if they are there.
void removeLibraryPair(FileSystem& files, const RunSettings& settings);

// Both files of the pair opened for one picture. The name record is already
// stored when this is handed out; the picture goes to `dataFile`. If the
// picture cannot be stored whole, `takeBack` returns both files to the
// lengths they had before, so the pair stays in step.
struct LibraryPairPicture {
  std::unique_ptr<OutputFile> dataFile;
  std::optional<std::uint64_t> nameFileLengthBefore;  // nothing: it did not exist
  std::optional<std::uint64_t> dataFileLengthBefore;
};

enum class PairOpening { Opened, CannotOpen, CannotStoreName };

// Opens both files before writing either, then stores the name record.
PairOpening openLibraryPair(FileSystem& files, const RunSettings& settings, const NameRecord& nameRecord,
                            LibraryPairPicture& picture);

// Returns both files to their lengths before the picture, deleting a file
// that the picture created.
void takeBackPicture(FileSystem& files, const RunSettings& settings, const LibraryPairPicture& picture);

}  // namespace brackwater
