// A table of damaged disks, each run whole in-process: the disk, the command
// line, and everything the run must print, the status it must end with and
// the files it must leave. Whatever the damage, the run ends with a message
// where the damage is found, never reads or writes outside the disk and the
// current directory, and leaves the image as it was. The disks come from
// tests/fuzz/damaged_disks.h, which also seeds the fuzzer; every fault the
// fuzzer finds joins this table as a row.

#include "tests/fuzz/damaged_disks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"

namespace brackwater::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
using damaged::LinkPlace;
using FileMap = std::map<std::string, Bytes>;

constexpr const char* kImage = "DISK.DSK";

// The bytes of a written file: its data, then the trailer that holds its
// listing line between 0x1A CR LF and CR LF.
Bytes withTrailer(Bytes data, std::string_view listingLine) {
  const std::string_view line = listingLine.substr(0, listingLine.size() - 1);
  data.insert(data.end(), {0x1A, '\r', '\n'});
  data.insert(data.end(), line.begin(), line.end());
  data.insert(data.end(), {'\r', '\n'});
  return data;
}

// `bytes`, then zeros up to `size`.
Bytes zeroFilled(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

Bytes concatenated(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

struct DamagedDiskRow {
  const char* label;
  std::function<Bytes()> image;
  std::vector<std::string> options;
  std::string output;
  int status;
  // The files beside the image after the run, made only when the row runs
  // (some are megabytes); none when empty.
  std::function<std::map<std::string, Bytes>()> files;
};

void PrintTo(const DamagedDiskRow& row, std::ostream* out) { *out << row.label; }

std::vector<DamagedDiskRow> damagedDiskRows() {
  const Bytes ones = damaged::repeated(kSectorSize, 0xC1);
  const Bytes zeros(kSectorSize, 0);
  const std::string vtocVerdict = "This doesn't appear to be an Apple DOS 3.3 format disk.\n";
  const std::string farAway = listing(" T 002", "FAR");
  const std::string tooManySectors =
      "Too many sectors (got 65536 so far) in the combined track/sector lists.\n";
  const std::string huge = listing(" B 002", "HUGE", ",A$2000,L$FFFF");
  const std::string holes = listing(" T 006", "HOLES");
  const std::string big = listing(" T 496", "BIG");
  std::string fullCatalog;
  for (int index = 0; index < 105; ++index) fullCatalog += listing(" T 002", damaged::fullCatalogName(index));

  const Bytes chimeFirstSector =
      concatenated({{0x00, 0x03, 0x28, 0x01}, damaged::repeated(kSectorSize - 4, 0xEA)});
  const Bytes farSector = zeroFilled(DiskBuilder::textContents("FAR AWAY\n"), kSectorSize);
  const Bytes hugeData =
      zeroFilled(concatenated({{0x00, 0x20, 0xFF, 0xFF}, damaged::repeated(8, 0xEA)}), 65539);
  Bytes holesKept;
  for (int position = 0; position < 10; ++position) {
    const Bytes& sector = position % 2 == 0 ? zeros : ones;
    holesKept.insert(holesKept.end(), sector.begin(), sector.end());
  }

  return {
      {"all zeros",
       [] { return damaged::filledImage(0x00); },
       {},
       "DOS version 0 isn't 3 or 4.\n"
       "The VTOC claims 0 tracks per disk, it needs to be 35.\n"
       "The VTOC claims 0 sectors per track, it needs to be 16.\n"
       "The VTOC claims 0 bytes per sector, it needs to be 256.\n" +
           vtocVerdict +
           "The image \"DISK.DSK\" holds no file system: every byte of it is the same, as on a blank disk; only DOS "
           "3.3, DOS 3.2 and ProDOS volumes are read.\n",
       20,
       {}},
      {"all 0xFF",
       [] { return damaged::filledImage(0xFF); },
       {"DUMPFILES"},
       "DOS version 255 isn't 3 or 4.\n"
       "The VTOC claims 255 tracks per disk, it needs to be 35.\n"
       "The VTOC claims 255 sectors per track, it needs to be 16.\n"
       "The VTOC claims 65535 bytes per sector, it needs to be 256.\n" +
           vtocVerdict +
           "The image \"DISK.DSK\" holds no file system: every byte of it is the same, as on a blank disk; only DOS "
           "3.3, DOS 3.2 and ProDOS volumes are read.\n",
       20,
       {}},
      // The catalog sector is random: its first live entry names a list off the disk.
      {"random bytes behind a sound VTOC",
       [] { return damaged::randomDiskWithValidVtoc(1); },
       {"DUMPFILES"},
       "Bad track requested for track $3F, sector $F6.\nTrack/sector list in sector $3F/F6 doesn't exist, "
       "corrupt?\n",
       20,
       {}},

      // A list chain that comes back on itself ends the entry where it loops.
      {"list chain looping back",
       [] { return damaged::listLoop().bytes(); },
       {},
       "Track/sector list in sector $12/F was already read for this file; its list chain loops back, "
       "corrupt?\n",
       20,
       {}},
      // Links off the disk: the VTOC's, and sectors the length scan and the
      // writer reach beyond a file's first sector. (Catalog and list links
      // and a binary's first sector are in the listing's damage table, a
      // text's sectors behind its end in the extraction tests.)
      {"VTOC's first catalog link off the disk",
       [] { return damaged::linkOffTheDisk(LinkPlace::VtocFirstCatalog).bytes(); },
       {},
       "Bad track requested for track $23, sector $0.\n",
       20,
       {}},
      {"text's second sector, read by the length scan",
       [] { return damaged::linkOffTheDisk(LinkPlace::TextScanPair).bytes(); },
       {"DUMPFILES"},
       "Bad track requested for track $30, sector $1.\n",
       20,
       {}},
      {"binary's second sector, reached by the writer",
       [] { return damaged::linkOffTheDisk(LinkPlace::WriterBinaryPair).bytes(); },
       {"DUMPFILES"},
       "Bad sector requested for track $12, sector $11.\n",
       20,
       {}},  // no half-written file is left behind

      // The end of the 65,536-entry map.
      {"list at offset 65,414 filling the map to its end",
       [] { return damaged::listAtOffset(65414).bytes(); },
       {"DUMPFILES"},
       farAway,
       0,
       {}},
      {"list at offset 65,414 written whole",
       [] { return damaged::listAtOffset(65414).bytes(); },
       {"DUMPFILES", "KEEPTAIL", "NOCOMMENT"},
       farAway,
       0,
       [=] {
         return FileMap{{"FAR", concatenated({Bytes(65535 * kSectorSize, 0), farSector})}};
       }},
      {"list at offset 65,535",
       [] { return damaged::listAtOffset(65535).bytes(); },
       {},
       tooManySectors,
       20,
       {}},

      // Lengths and holes the map does not back.
      {"binary header promising 65,535 bytes of one sector",
       [] { return damaged::headerBeyondMap().bytes(); },
       {"DUMPFILES"},
       huge,
       0,
       [=] {
         return FileMap{{"HUGE", withTrailer(hugeData, huge)}};
       }},
      {"text beginning with a hole",
       [] { return damaged::holesEverywhere(kTypeText).bytes(); },
       {"DUMPFILES"},
       holes,
       0,
       {}},
      {"text of holes written under KEEPTAIL",
       [] { return damaged::holesEverywhere(kTypeText).bytes(); },
       {"DUMPFILES", "KEEPTAIL"},
       holes,
       0,
       [=] {
         return FileMap{{"HOLES", withTrailer(holesKept, holes)}};
       }},

      // Full disks.
      {"105 live files on 15 catalog sectors",
       [] { return damaged::fullCatalog().bytes(); },
       {},
       fullCatalog,
       0,
       {}},
      {"the largest file the disk holds",
       [] { return damaged::largestFile().bytes(); },
       {"DUMPFILES", "NOCOMMENT"},
       big,
       0,
       [] {
         return FileMap{{"BIG", damaged::repeated(damaged::kLargestFileSectors * kSectorSize, 0xC1)}};
       }},
  };
}

class DamagedDisks : public ::testing::TestWithParam<DamagedDiskRow> {};

TEST_P(DamagedDisks, EndWithTheirMessageAndStatusAndLeaveOnlyTheirFiles) {
  const DamagedDiskRow& row = GetParam();
  const Bytes image = row.image();
  MemoryFileSystem files;
  files.addFile(kImage, image);
  std::vector<std::string> options{std::string("DISKIMAGE=") + kImage};
  options.insert(options.end(), row.options.begin(), row.options.end());

  const RunResult result = runBrackwater(files, options);

  EXPECT_EQ(result.status, row.status);
  EXPECT_EQ(result.output, row.output);
  EXPECT_EQ(files.file(kImage), image);
  const FileMap expected = row.files ? row.files() : FileMap{};
  FileMap left = files.files();
  left.erase(kImage);
  EXPECT_EQ(left.size(), expected.size());
  for (const auto& [path, bytes] : expected) {
    ASSERT_TRUE(files.exists(path)) << path;
    EXPECT_EQ(files.file(path).size(), bytes.size()) << path;
    EXPECT_TRUE(files.file(path) == bytes) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedDisks, ::testing::ValuesIn(damagedDiskRows()),
                         [](const ::testing::TestParamInfo<DamagedDiskRow>& info) {
                           std::string name;
                           for (const char* c = info.param.label; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace brackwater::testing
