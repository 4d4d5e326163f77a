// A 143,360-byte dump is read in the sector order its catalog holds, the
// name's order winning ties; and a dump that holds no DOS volume says what
// it holds after the VTOC check's own messages.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/container_encoders.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/memory_file_system.h"
#include "fs/dos/sector_order_judge.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

RunResult runOn(const std::string& name, const Bytes& image, std::vector<std::string> options = {}) {
  MemoryFileSystem files;
  files.addFile(name, image);
  options.insert(options.begin(), "DISKIMAGE=" + name);
  return runBrackwater(files, options);
}

// Ten files: more than the first catalog sector, the one sector of the chain
// that both orders read alike, can hold.
DiskBuilder tenFiles() {
  DiskBuilder disk;
  for (int i = 0; i < 10; ++i) {
    disk.addFile("FILE" + std::to_string(i), testing::kTypeBinary,
                 DiskBuilder::binaryContents(0x2000, testing::pattern(300 + 100 * static_cast<std::size_t>(i), i)));
  }
  return disk;
}

std::string withoutLinesStarting(std::string output, const std::vector<std::string>& starts) {
  for (const std::string& start : starts) {
    std::size_t at = output.find(start);
    if (at != std::string::npos) output.erase(at, output.find('\n', at) - at + 1);
  }
  return output;
}

TEST(SectorOrder, ADumpInTheOtherOrderThanItsNameIsReadInTheOrderItsCatalogHolds) {
  const Bytes dosOrder = tenFiles().volumeBytes();
  const Bytes prodosOrder = testing::prodosOrderImage(dosOrder);
  const RunResult reference = runOn("RIGHT.DSK", dosOrder, {"VERBOSE"});
  ASSERT_EQ(reference.status, 0);
  struct Case {
    const char* name;
    const Bytes& image;
    const char* line;
    const char* container;
    const char* order;
  } cases[] = {
      {"WRONG.DSK", prodosOrder,
       "The file's name says DOS order, but its catalog holds 10 sound entries in ProDOS order against 3 in DOS "
       "order; it is read in ProDOS order.\n"
       "The image is a ProDOS-order dump in ProDOS order; 0 sectors could not be read.\n",
       "ProDOS-order dump", "ProDOS order"},
      {"WRONG.PO", dosOrder,
       "The file's name says ProDOS order, but its catalog holds 10 sound entries in DOS order against 3 in "
       "ProDOS order; it is read in DOS order.\n"
       "The image is a DOS-order dump in DOS order; 0 sectors could not be read.\n",
       "DOS-order dump", "DOS order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult verbose = runOn(c.name, c.image, {"VERBOSE"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.output.find(c.line), std::string::npos) << verbose.output;
    EXPECT_EQ(withoutLinesStarting(verbose.output, {"The file's name says ", "The image is a ", "Disk image input"}),
              withoutLinesStarting(reference.output, {"Disk image input"}));
    // Without VERBOSE, nothing says so: the run is the plain dump's.
    EXPECT_EQ(runOn(c.name, c.image).output, runOn("RIGHT.DSK", dosOrder).output);
    RunResult json = runOn(c.name, c.image, {"JSON"});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.output.find(std::string("\"container\":\"") + c.container + "\",\"sector_order\":\"" + c.order +
                               "\",\"order_from_catalog\":true"),
              std::string::npos)
        << json.output;
  }
}

TEST(SectorOrder, TheNamesOrderWinsTiesAndKeepsADamagedDisk) {
  // Three files: the first catalog sector is the same in both orders, and so
  // are the lists of the files first on their tracks.
  DiskBuilder few;
  few.addFile("ONE", testing::kTypeText, DiskBuilder::textContents("ONE\n"));
  // Ten files, the chain broken after its first sector: 7 sound entries in
  // DOS order before it runs off the disk, at most as many in the other.
  DiskBuilder broken = tenFiles();
  broken.setByte(testing::sectorOffset({17, 15}) + format::kCatalogNextLink, 40);
  for (const DiskBuilder* disk : {&few, &broken}) {
    const Bytes volume = disk->volumeBytes();
    for (const char* name : {"D.DSK", "D.PO"}) {
      SCOPED_TRACE(name);
      const Bytes image = std::string_view(name).ends_with(".PO") ? testing::prodosOrderImage(volume) : volume;
      RunResult verbose = runOn(name, image, {"VERBOSE"});
      EXPECT_EQ(verbose.output.find("The file's name says"), std::string::npos) << verbose.output;
      RunResult json = runOn(name, image, {"JSON"});
      EXPECT_EQ(json.output.find("order_from_catalog"), std::string::npos);
    }
  }
  auto image = broken.diskImage();
  EXPECT_EQ(countSoundCatalogEntries(*image, SectorView::AsHeld), 7);
  OrderVerdict verdict = judgeSectorOrder(*image);
  EXPECT_FALSE(verdict.otherOrderWins());
  EXPECT_LE(verdict.entriesInOtherOrder, 7);
}

// What makes an entry sound: each row spoils one thing of the first entry of
// a one-file disk, whose single sound entry then no longer counts.
TEST(SectorOrder, ASoundEntryHasAPrintableNameAndAListOnTheDisk) {
  struct Row {
    const char* label;
    std::function<void(DiskBuilder&, const testing::FileHandle&)> spoil;
    int sound = 0;
  } rows[] = {
      {"sound as built", [](DiskBuilder&, const testing::FileHandle&) {}, 1},
      {"control character in the name",
       [](DiskBuilder& d, const testing::FileHandle& f) { d.setByte(f.entryOffset() + format::kEntryName, 0x07); }},
      {"list off the disk",
       [](DiskBuilder& d, const testing::FileHandle& f) { d.setByte(f.entryOffset() + format::kEntryFirstList, 35); }},
      {"deleted", [](DiskBuilder& d, const testing::FileHandle& f) { d.setByte(f.entryOffset(), 0xFF); }},
      {"a pair of the list off the disk",
       [](DiskBuilder& d, const testing::FileHandle& f) {
         d.setByte(testing::sectorOffset(f.listSectors[0]) + format::kListFirstPair + 1, 16);
       }},
      // The last two pairs share no word with the others.
      {"the last pair's sector off the disk",
       [](DiskBuilder& d, const testing::FileHandle& f) {
         d.setByte(testing::sectorOffset(f.listSectors[0]) + kSectorSize - 1, 16);
       }},
      {"the next to last pair's track off the disk",
       [](DiskBuilder& d, const testing::FileHandle& f) {
         d.setByte(testing::sectorOffset(f.listSectors[0]) + kSectorSize - 4, 35);
       }},
      {"only the last pair names a sector",
       [](DiskBuilder& d, const testing::FileHandle& f) {
         std::size_t list = testing::sectorOffset(f.listSectors[0]);
         d.setByte(list + format::kListFirstPair, 0);
         d.setByte(list + format::kListFirstPair + 1, 0);
         d.setByte(list + kSectorSize - 2, 20);
         d.setByte(list + kSectorSize - 1, 3);
       },
       1},
      {"the list's next link off the disk",
       [](DiskBuilder& d, const testing::FileHandle& f) {
         d.setByte(testing::sectorOffset(f.listSectors[0]) + format::kListNextLink, 99);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    DiskBuilder disk;
    testing::FileHandle file = disk.addFile("DATA", testing::kTypeText, DiskBuilder::textContents("DATA\n"));
    row.spoil(disk, file);
    auto image = disk.diskImage();
    EXPECT_EQ(countSoundCatalogEntries(*image, SectorView::AsHeld), row.sound);
  }
}

// ---- What a dump holds when it holds no DOS volume.

Bytes blankDump() { return Bytes(testing::kSectorsPerDisk * kSectorSize, 0); }

void putSector(Bytes& image, SectorRef at, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(testing::sectorOffset(at)));
}

// Block 2 of a ProDOS volume whose header is cut short: no previous block,
// the next one 3, a volume directory header of storage type $F and a name
// of five characters, then nothing.
Bytes prodosDump() {
  Bytes image = blankDump();
  putSector(image, {0, 11}, {0x00, 0x00, 0x03, 0x00, 0xF5, 'E', 'M', 'P', 'T', 'Y'});
  return image;
}

// Block 2 of an Apple Pascal volume: blocks 0 to 6, the volume BLANK, whose
// block count (512) is more than the disk holds, so that it is not read.
Bytes pascalDump() {
  Bytes image = blankDump();
  putSector(image, {0, 11}, {0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 'B', 'L', 'A', 'N', 'K', 0x00, 0x00, 0x00, 0x02});
  return image;
}

// A CP/M directory: every entry unused ($E5) but one file, POLARIS.TXT of user
// 0, in the first CP/M sector of track 3 (DOS sector 0), and a date stamp.
Bytes cpmDump(bool withBadEntry = false) {
  Bytes image = blankDump();
  for (std::uint8_t sector : {0, 6, 12, 3, 9, 15, 14, 5}) putSector(image, {3, sector}, Bytes(256, 0xE5));
  putSector(image, {3, 0},
            {0x00, 'P', 'O', 'L', 'A', 'R', 'I', 'S', ' ', 'T', 'X', 'T', 0, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0, 0,
             0,    0,   0,   0,   0,   0,   0,   0,   0x21, 0x01, 0x02});
  if (withBadEntry) putSector(image, {3, 5}, {0x00, 'B', 'A', 'D', ' ', ' ', ' ', ' ', ' ', 'C', 'O', 'M', 0, 0, 0, 200});
  return image;
}

// A boot-only disk: bytes on track 0, nothing a file system would recognise.
Bytes bootOnlyDump() {
  Bytes image = blankDump();
  putSector(image, {0, 0}, testing::pattern(256, 3));
  putSector(image, {17, 0}, testing::pattern(256, 4));
  return image;
}

TEST(ForeignDumps, ADumpThatIsNoDosVolumeSaysWhatItHolds) {
  const std::string notDos = "This doesn't appear to be an Apple DOS 3.3 format disk.\n";
  struct Row {
    const char* name;
    Bytes image;
    std::string holds;  // empty: no line added
  } rows[] = {
      {"P.DSK", prodosDump(), "a ProDOS volume whose volume directory header is damaged"},
      {"P.PO", prodosDump(), "a ProDOS volume whose volume directory header is damaged"},  // either order
      {"A.DSK", pascalDump(), "an Apple Pascal volume"},
      {"B.DSK", blankDump(), "no file system: every byte of it is the same, as on a blank disk"},
      {"X.DSK", cpmDump(true),
       "no file system this program recognises (a boot-only or copy-protected disk, or a damaged one)"},
      {"O.DSK", bootOnlyDump(),
       "no file system this program recognises (a boot-only or copy-protected disk, or a damaged one)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunResult run = runOn(row.name, row.image);
    EXPECT_EQ(run.status, 20);
    const std::string line =
        "The image \"" + std::string(row.name) + "\" holds " + row.holds + "; only DOS 3.3, DOS 3.2 and ProDOS volumes are read.";
    // Today's messages first, the VTOC's faults, then the one line.
    EXPECT_TRUE(run.output.ends_with(notDos + line + "\n")) << run.output;
    RunResult json = runOn(row.name, row.image, {"JSON"});
    std::string quoted;
    for (char c : line) {
      if (c == '"') quoted += '\\';
      quoted += c;
    }
    EXPECT_NE(json.output.find("\"" + quoted + "\"]"), std::string::npos) << json.output;
  }
}

// A DOS volume with a faulty VTOC keeps the VTOC's faults alone: a wrong
// release, or every field wrong but the catalog link, whose chain holds DOS
// files still.
TEST(ForeignDumps, ADosVolumeWithAFaultyVtocGetsNoSuchLine) {
  for (const testing::VtocFields& vtoc :
       {testing::VtocFields{.dosRelease = 1},
        testing::VtocFields{.dosRelease = 5, .tracksPerDisk = 40, .sectorsPerTrack = 13, .bytesPerSector = 1}}) {
    DiskBuilder disk = tenFiles();
    disk.setVtoc(vtoc);
    RunResult run = runOn("D.DSK", disk.volumeBytes());
    EXPECT_EQ(run.status, 20);
    EXPECT_EQ(run.output.find("holds"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace brackwater
