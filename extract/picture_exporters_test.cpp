// The picture modes' best guess at which files are pictures, and whole HIRES
// runs that write them.

#include "extract/exporter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/dos/file_facts.h"
#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::listing;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

// Runs each row through the shapePlan of the exporter that exporterFor picks for the row's mode,
// starting from a plan named PIC, and checks the length, skip and name it leaves; a row whose
// expected length is 0 is one the mode drops.
TEST(PictureExporters, PickPicturesByTypeAndLength) {
  enum Mode { kNeither, kHires, kPrintshop };
  struct Case {
    const char* label;
    Mode mode;
    std::uint8_t type;
    std::int32_t writeLength;
    bool skipHeader;
    std::int32_t filteredLength;  // 0: not a picture
    bool filteredSkip;
    const char* outputName;
  };
  // In HIRES mode only the binary rows of exactly 8,192 bytes get .HIRES, and 8,191, 8,193 and
  // every other type go to 0 with the name unchanged; in PRINTSHOP mode a text file of 580 bytes
  // with no skip loses the 4 header bytes and lands on 576, a picture length, while text of 576
  // drops to 572 and type 0x08 of 768 drops to 764, both left out.
  const Case cases[] = {
      {"no mode: binary", kNeither, 0x04, 8192, true, 8192, true, "PIC"},
      {"no mode: text", kNeither, 0x00, 605, false, 605, false, "PIC"},
      {"HIRES: binary of 8,192", kHires, 0x04, 8192, true, 8192, true, "PIC.HIRES"},
      {"HIRES: locked binary", kHires, 0x84, 8192, true, 8192, true, "PIC.HIRES"},
      {"HIRES: binary and BASIC", kHires, 0x06, 8192, true, 8192, true, "PIC.HIRES"},
      {"HIRES: binary of 8,191", kHires, 0x04, 8191, true, 0, true, "PIC"},
      {"HIRES: binary of 8,193", kHires, 0x04, 8193, true, 0, true, "PIC"},
      {"HIRES: text", kHires, 0x00, 8192, false, 0, false, "PIC"},
      {"HIRES: Applesoft", kHires, 0x02, 8192, false, 0, false, "PIC"},
      {"HIRES: Integer BASIC", kHires, 0x01, 8192, false, 0, false, "PIC"},
      {"HIRES: type 0x08", kHires, 0x08, 8192, false, 0, false, "PIC"},
      {"PRINTSHOP: binary of 576", kPrintshop, 0x04, 576, true, 576, true, "PIC"},
      {"PRINTSHOP: binary of 605", kPrintshop, 0x04, 605, true, 605, true, "PIC"},
      {"PRINTSHOP: binary of 572", kPrintshop, 0x04, 572, true, 0, true, "PIC"},
      {"PRINTSHOP: binary of 580", kPrintshop, 0x04, 580, true, 0, true, "PIC"},
      {"PRINTSHOP: text of 580", kPrintshop, 0x00, 580, false, 576, true, "PIC"},
      {"PRINTSHOP: text of 609", kPrintshop, 0x00, 609, false, 605, true, "PIC"},
      {"PRINTSHOP: text of 576", kPrintshop, 0x00, 576, false, 0, true, "PIC"},
      {"PRINTSHOP: Applesoft of 578 + 2", kPrintshop, 0x02, 580, false, 576, true, "PIC"},
      {"PRINTSHOP: Integer BASIC of 607 + 2", kPrintshop, 0x01, 609, false, 605, true, "PIC"},
      {"PRINTSHOP: type 0x08 of three sectors", kPrintshop, 0x08, 768, false, 0, true, "PIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OutputSettings settings;
    settings.hires = c.mode == kHires;
    settings.printShop = c.mode == kPrintshop;
    // A 35-byte catalog entry of zeros with only the type byte, at offset 2, set; the locked 0x84
    // and combined 0x06 rows test how the type bits are read.
    std::array<std::uint8_t, 35> entry{};
    entry[2] = c.type;
    FileEntry facts = describeEntry(CatalogEntry(entry.data()));
    WritePlan plan;
    plan.outputName << "PIC";
    plan.writeLength = c.writeLength;
    // Rows marked skipHeader start with the 4 header bytes already skipped, so the exporter must
    // not take them off a second time.
    plan.skipBytes = c.skipHeader ? 4 : 0;
    exporterFor(settings).shapePlan(facts, settings, plan);
    EXPECT_EQ(plan.writeLength, c.filteredLength);
    EXPECT_EQ(plan.skipBytes, c.filteredSkip ? 4 : 0);
    EXPECT_EQ(plan.outputName.view(), c.outputName);
  }
}

// ---- Whole HIRES runs

// Picture bytes take every value, zero too, so this file keeps its own
// pattern in place of the shared one, which never makes a zero.
Bytes pattern(std::size_t size, int seed) {
  // Byte i is (13i + i/251 + seed) mod 256; since 13 is odd, any 256 bytes in a row take every
  // value once, zero included, and the i/251 term shifts each 256-byte sector from the last, so
  // seed 1 gives 1 at i=0 and 2 at i=256.
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 13 + i / 251 + seed) & 0xFF);
  return bytes;
}

class HiresRun : public ::testing::Test {
 protected:
  // One image of eight files: two pictures, binaries of a wrong length, right-length files of
  // other types, and a nameless picture.
  HiresRun() {
    disk.addFile("PICTURE", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, picture));
    // The header promises a whole picture, the file holds 20 sectors.
    Bytes shortFile{0x00, 0x40, 0x00, 0x20};
    shortFile.insert(shortFile.end(), shortPicture.begin(), shortPicture.end());
    // Its header gives address $4000 and length $2000, little-endian, as its listing line shows.
    disk.addFile("SHORT", testing::kTypeBinary, shortFile);
    disk.addFile("ODD", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, pattern(8191, 3)));
    disk.addFile("EVEN", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, pattern(8193, 4)));
    disk.addFile("SCREEN TEXT", testing::kTypeText, Bytes(8192, 0xC1));
    disk.addFile("BASIC", testing::kTypeApplesoft, DiskBuilder::basicContents(Bytes(8190, 0x20)));
    disk.addFile("RAW", testing::kTypeS, Bytes(8192, 0x55));
    // A right-sized picture with an empty name: the runs below list it but do not write it.
    disk.addFile("", testing::kTypeBinary, DiskBuilder::binaryContents(0x2000, picture));
    files.addFile("GAMES.DSK", disk.bytes());
  }

  const Bytes picture = pattern(8192, 1);
  const Bytes shortPicture = pattern(20 * 256 - 4, 2);
  DiskBuilder disk;
  MemoryFileSystem files;
};

TEST_F(HiresRun, WritesBinaryFilesOfExactly8192BytesAndListsEveryFile) {
  RunResult run = runBrackwater(files, {"DISKIMAGE=GAMES.DSK", "HIRES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            listing(" B 034", "PICTURE", ",A$2000,L$2000") + listing(" B 021", "SHORT", ",A$4000,L$2000") +
                listing(" B 034", "ODD", ",A$2000,L$1FFF") + listing(" B 034", "EVEN", ",A$2000,L$2001") +
                listing(" T 033", "SCREEN TEXT", "") + listing(" A 033", "BASIC", ",L$1FFE") +
                listing(" R 033", "RAW", "") + listing(" B 034", "", ",A$2000,L$2000"));

  // Three files: the image and the two pictures; the nameless one, the wrong lengths and the other
  // types are not written.
  ASSERT_EQ(files.files().size(), 3u);
  EXPECT_EQ(files.file("PICTURE.HIRES"), picture);
  Bytes expectedShort = shortPicture;
  // The header's length, not the 20 sectors held, sets what is written, so the missing bytes come
  // out as zeros.
  expectedShort.resize(8192, 0);
  EXPECT_EQ(files.file("SHORT.HIRES"), expectedShort);
}

TEST_F(HiresRun, VerboseNamesThePicturesAndTheFilesLeftOut) {
  RunResult run = runBrackwater(files, {"DISKIMAGE=GAMES.DSK", "HIRES", "VERBOSE"});
  EXPECT_EQ(run.status, 0);
  for (const char* message :
       {"Opening output file \"PICTURE.HIRES\".\n", "Opening output file \"SHORT.HIRES\".\n",
        "Not writing \"ODD\".\n", "Not writing \"EVEN\".\n", "Not writing \"SCREEN TEXT\".\n",
        "Not writing \"BASIC\".\n", "Not writing \"RAW\".\n", "Not writing \".HIRES\".\n"}) {
    // Each message is looked for anywhere in the output; their order is not checked.
    EXPECT_NE(run.output.find(message), std::string::npos) << message;
  }
}

TEST_F(HiresRun, WinsOverPrintshopAndLeavesTheLibraryPairAlone) {
  // Old pair files with known bytes show whether the run touches them.
  files.addFile("GAMES.nam", Bytes(16, 'N'));
  files.addFile("GAMES.dat", Bytes(572, 'D'));
  RunResult run = runBrackwater(files, {"DISKIMAGE=GAMES.DSK", "PRINTSHOP", "HIRES"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(files.file("PICTURE.HIRES"), picture);
  EXPECT_EQ(files.file("GAMES.nam"), Bytes(16, 'N'));
  EXPECT_EQ(files.file("GAMES.dat"), Bytes(572, 'D'));
  // The image, the untouched pair and the two HIRES pictures: five files.
  EXPECT_EQ(files.files().size(), 5u);
}

}  // namespace
}  // namespace brackwater
