// Whole runs that list a disk: in-process through runProgram, and a few runs
// of the real program on a disk image in a temporary directory.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "host/console.h"
#include "tests/capturing_console.h"
#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/run_binary.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::EntryFields;
using testing::FileHandle;
using testing::kFirstCatalogSector;
using testing::kTypeApplesoft;
using testing::kTypeBinary;
using testing::kTypeText;
using testing::listing;

// The image's name inside the in-memory file system. runOn passes it as DISKIMAGE=, and it is
// always among the files left after a run.
constexpr const char* kImageName = "DISK.DSK";

// The status starts at -1 until runOn copies in the status of the run.
struct Outcome {
  int status = -1;
  std::string output;
  std::vector<std::string> hostFiles;  // every file there after the run, the image included
};

// Each call builds a fresh MemoryFileSystem, so runs share no files. DISKIMAGE comes first,
// followed by the options in the order given. The tests compare hostFiles with lists sorted by
// name, so the order of files() matters to them.
Outcome runOn(const DiskBuilder& disk, const std::vector<std::string>& options = {}) {
  MemoryFileSystem files;
  files.addFile(kImageName, disk.bytes());
  std::vector<std::string> arguments{std::string("DISKIMAGE=") + kImageName};
  arguments.insert(arguments.end(), options.begin(), options.end());
  testing::RunResult run = testing::runBrackwater(files, arguments);
  Outcome outcome;
  outcome.status = run.status;
  outcome.output = run.output;
  for (const auto& [path, bytes] : files.files()) outcome.hostFiles.push_back(path);
  return outcome;
}

// A verbose run's output without the settings banner in front of it.
std::string afterBanner(const std::string& output) {
  // The banner ends with this line. If it is missing, the EXPECT fails but the whole output is
  // still returned, so the comparison that follows shows what was actually printed.
  const std::string bannerEnd = "Verbose mode is obviously turned on.\n";
  std::size_t at = output.find(bannerEnd);
  EXPECT_NE(at, std::string::npos) << output;
  return at == std::string::npos ? output : output.substr(at + bannerEnd.size());
}

// The name is taken by value, so appending changes only the copy. For example, numbered("F", 3)
// gives "F3".
std::string numbered(std::string name, int number) { return name.append(std::to_string(number)); }

std::vector<std::uint8_t> text(std::string_view contents) { return DiskBuilder::textContents(contents); }

// Bytes 1 and 2 of a sector hold the track and sector of the next link. The tests use this helper
// on both catalog sectors and track/sector list sectors, so both kinds keep their link at these
// offsets.
void setLink(DiskBuilder& disk, SectorRef sector, SectorRef next) {
  disk.setByte(testing::sectorOffset(sector) + 1, next.track);
  disk.setByte(testing::sectorOffset(sector) + 2, next.sector);
}

// Bytes 0 and 1 of a catalog entry name its first track/sector list. Pointing them elsewhere makes
// reading that list fail while the list itself stays as it was.
void setFirstList(DiskBuilder& disk, const FileHandle& file, SectorRef list) {
  disk.setByte(file.entryOffset() + 0, list.track);
  disk.setByte(file.entryOffset() + 1, list.sector);
}

// These are the lines for buildSampleDisk in catalog order. A deleted entry between README and
// CHIME gets no line. SCORES counts as 003: two data sectors plus its list, even though its data
// sits at positions 0 and 3.
const std::string kSampleListing =
    listing("*A 002", "HELLO", ",L$48") +      // locked Applesoft, 72 bytes
    listing(" T 005", "README") +              // four data sectors and the list
    listing(" B 002", "CHIME", ",A$300,L$9") +  // nine bytes at $0300
    listing(" I 002", "COUNTER", ",L$14") +    // Integer BASIC, 20 bytes
    listing(" T 003", "SCORES");                // positions 0 and 3 only

// Without DUMPFILES nothing is written, so the image is the only file on the host afterwards.
TEST(Listing, SampleDisk) {
  Outcome outcome = runOn(testing::buildSampleDisk());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, kSampleListing);
  EXPECT_EQ(outcome.hostFiles, std::vector<std::string>{kImageName});
}

// Every line shape in one catalog sector; all entries share one list whose
// first data sector starts with the words $2000 and $1234.
TEST(Listing, EveryKindOfLine) {
  DiskBuilder disk;
  // Every entry below shares this one list, so every line reads its address and length words from
  // the same data sector.
  const SectorRef list{18, 15}, data{18, 14};
  disk.writeTrackSectorList(list, {}, 0, {data});
  disk.writeSector(data, std::vector<std::uint8_t>{0x00, 0x20, 0x34, 0x12});
  auto name = DiskBuilder::appleName("A");
  name[1] = 0xBA;
  name[2] = 0x8D;
  name[3] = 0xFF;
  name[4] = 'b';
  // Splits a type byte into its parts: bit 7 becomes the locked flag and the low seven bits become
  // the type. For example, 0x84 turns into a locked type 0x04 and prints as "*B 003".
  const auto entry = [&](std::uint8_t type, std::uint16_t sectors, const std::string& plain) {
    return EntryFields{.firstList = list, .locked = (type & 0x80) != 0, .type = static_cast<std::uint8_t>(type & 0x7F),
                       .name = plain, .sectorCount = sectors};
  };
  // The raw name replaces the empty plain name. Type 0x40 with no sectors prints as " L 000".
  EntryFields oddName = entry(0x40, 0, "");
  oddName.rawName = name;
  disk.writeCatalogSector(kFirstCatalogSector, {},
                          {entry(0x84, 3, "LOCKED BINARY"), entry(0x06, 1, "BOTH"), entry(0x7F, 65535, "ALL BITS"),
                           oddName, entry(0x00, 7, ""), entry(0x20, 2, "  X  Y"), entry(0x81, 12, "INT")});

  Outcome outcome = runOn(disk);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output, listing("*B 003", "LOCKED BINARY", ",A$2000,L$1234") +
                                listing(" BA 001", "BOTH", ",A$2000,L$1234,L$2000") +
                                listing(" LasRBAI 65535", "ALL BITS", ",A$2000,L$1234,L$2000") +
                                listing(" L 000", "A:_\x7F" "b") + listing(" T 007", "") + listing(" a 002", "  X  Y") +
                                listing("*I 012", "INT", ",L$2000"));
}

// The sample disk with an empty file, a file with a blank name and a
// random-access file whose records all lie past its first two lists, which
// go on into the second catalog sector.
DiskBuilder sampleDiskAndMore() {
  DiskBuilder disk = testing::buildSampleDisk();
  disk.addFile("EMPTY", kTypeText, {});
  disk.addFile("", kTypeText, text("NO NAME\n"));
  // Position 300 lies past the first two lists, which cover 122 entries each, so it falls in the
  // third list at offset 244. The verbose trace then reports 366 entries, three times 122, trimmed
  // to 301 because everything after position 300 is dropped.
  disk.addSparseFile("RECORDS", kTypeText, {{300, text("LATE\n")}});
  return disk;
}

TEST(Listing, VerboseRunPrintsEveryMessageInOrder) {
  // With NOCOMMENT set, and with each output opened only after its list has been read, the
  // messages come in a fixed order that can be compared exactly.
  Outcome outcome = runOn(sampleDiskAndMore(), {"VERBOSE", "DUMPFILES", "NOCOMMENT"});
  // For SCORES, the trailing holes after position 3 are trimmed, which leaves 4 entries. Positions
  // 1 and 2 are printed as $00/0 between its two data sectors.
  const std::string expected =
            "Opening disk image file...\n"
            "Reading disk image file into memory...\n"
            "Disk volume #254.\n"
            "Now doing directory sector $11/F:\n"
            "\nFixed file name is \"HELLO\".\n"
            "Processing track/sector list at $12/F:\n"
            "This TSlist has a sector offset of 0 and has 1 non-zero sectors.\n"
            "Track/sector list reduced from 122 sector entries to 1.\n"
            "Sectors used by file: $12/E\n"
            "Opening output file \"HELLO\".\n" +
                listing("*A 002", "HELLO", ",L$48") +
                "\nFixed file name is \"README\".\n"
                "Processing track/sector list at $12/D:\n"
                "This TSlist has a sector offset of 0 and has 4 non-zero sectors.\n"
                "Track/sector list reduced from 122 sector entries to 4.\n"
                "Sectors used by file: $12/C $12/B $12/A $12/9\n"
                "Opening output file \"README\".\n" +
                listing(" T 005", "README") +
                "Ignoring deleted file: \"OLD NOTES                    _\"\n"
                "\nFixed file name is \"CHIME\".\n"
                "Processing track/sector list at $12/6:\n"
                "This TSlist has a sector offset of 0 and has 1 non-zero sectors.\n"
                "Track/sector list reduced from 122 sector entries to 1.\n"
                "Sectors used by file: $12/5\n"
                "Opening output file \"CHIME\".\n" +
                listing(" B 002", "CHIME", ",A$300,L$9") +
                "\nFixed file name is \"COUNTER\".\n"
                "Processing track/sector list at $12/4:\n"
                "This TSlist has a sector offset of 0 and has 1 non-zero sectors.\n"
                "Track/sector list reduced from 122 sector entries to 1.\n"
                "Sectors used by file: $12/3\n"
                "Opening output file \"COUNTER\".\n" +
                listing(" I 002", "COUNTER", ",L$14") +
                "\nFixed file name is \"SCORES\".\n"
                "Processing track/sector list at $12/2:\n"
                "This TSlist has a sector offset of 0 and has 2 non-zero sectors.\n"
                "Track/sector list reduced from 122 sector entries to 4.\n"
                "Sectors used by file: $12/1 $00/0 $00/0 $12/0\n"
                "Opening output file \"SCORES\".\n" +
                listing(" T 003", "SCORES") +
                // The empty file: no line, nothing written.
                "\nFixed file name is \"EMPTY\".\n"
                "Processing track/sector list at $13/F:\n"
                "This TSlist has a sector offset of 0 and has 0 non-zero sectors.\n"
                "Track/sector list reduced from 122 sector entries to 0.\n"
                "Sectors used by file:\n"
                "Now doing directory sector $11/E:\n"
                // The blank name: listed, not written.
                "\nFixed file name is \"\".\n"
                "Processing track/sector list at $13/E:\n"
                "This TSlist has a sector offset of 0 and has 1 non-zero sectors.\n"
                "Track/sector list reduced from 122 sector entries to 1.\n"
                "Sectors used by file: $13/D\n"
                "Not writing \"\".\n" +
                listing(" T 002", "") +
                // Its first two lists are empty; the text ends where its
                // first hole begins, at the very start.
                "\nFixed file name is \"RECORDS\".\n"
                "Processing track/sector list at $13/C:\n"
                "This TSlist has a sector offset of 0 and has 0 non-zero sectors.\n"
                "Processing track/sector list at $13/B:\n"
                "This TSlist has a sector offset of 122 and has 0 non-zero sectors.\n"
                "Processing track/sector list at $13/A:\n"
                "This TSlist has a sector offset of 244 and has 1 non-zero sectors.\n"
                "Track/sector list reduced from 366 sector entries to 301.\n"
                "Sectors used by file:" +
                [] {
                  std::string holes;
                  // These are the 300 empty positions, 0 to 299, that come before the one data
                  // sector at position 300.
                  for (int position = 0; position < 300; ++position) holes += " $00/0";
                  return holes;
                }() +
                " $13/9\n"
                "Not writing \"RECORDS\".\n" +
                listing(" T 004", "RECORDS") +
                [] {
                  std::string rest;
                  const char* sectors[] = {"D", "C", "B", "A", "9", "8", "7", "6", "5", "4", "3", "2", "1"};
                  // After the last entry, the walk still visits every remaining catalog sector,
                  // from $11/D down to $11/1, and then follows the link of zero to $00/0, where it
                  // stops.
                  for (const char* sector : sectors) rest += std::string("Now doing directory sector $11/") + sector + ":\n";
                  return rest;
                }() +
                "Now doing directory sector $00/0:\n"
                "Done!\n";
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(afterBanner(outcome.output), expected);
  // EMPTY, the blank-named file and RECORDS are all absent. The empty file gets no output at all,
  // and the other two were announced as "Not writing".
  EXPECT_EQ(outcome.hostFiles,
            (std::vector<std::string>{"CHIME", "COUNTER", kImageName, "HELLO", "README", "SCORES"}));
}

// One damage scenario. afterGood is compared exactly, so any extra message would make the case
// fail.
struct DamageCase {
  const char* what;
  std::function<void(DiskBuilder&)> damage;  // on a disk that already holds file GOOD
  std::string afterGood;                      // the output after GOOD's line
  int status;
};

// Lets gtest show the case's name instead of a dump of its bytes.
void PrintTo(const DamageCase& test, std::ostream* out) { *out << test.what; }

class DamagedDiskTest : public ::testing::TestWithParam<DamageCase> {};

// GOOD is added before the damage, so its line always comes first. Whatever follows shows how far
// the walk got before the damage ended it.
TEST_P(DamagedDiskTest, ListsUpToTheDamageAndEndsWithItsStatus) {
  DiskBuilder disk;
  disk.addFile("GOOD", kTypeText, text("FINE\n"));
  GetParam().damage(disk);
  Outcome outcome = runOn(disk);
  EXPECT_EQ(outcome.output, listing(" T 002", "GOOD") + GetParam().afterGood);
  EXPECT_EQ(outcome.status, GetParam().status);
}

// $11/F is the first catalog sector, track 17 sector 15. A loop ends the catalog with status 0
// rather than 20.
const std::string kLoopMessage =
    "The catalog chain loops back to directory sector $11/F, which was already read; the catalog ends here.\n";

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedDiskTest,
    ::testing::Values(
        DamageCase{"CatalogLinkOffTheDisk", [](DiskBuilder& disk) { setLink(disk, kFirstCatalogSector, {35, 0}); },
                   "Bad track requested for track $23, sector $0.\n", 20},
        DamageCase{"CatalogLinkToSector16", [](DiskBuilder& disk) { setLink(disk, kFirstCatalogSector, {17, 16}); },
                   "Bad sector requested for track $11, sector $10.\n", 20},
        DamageCase{"CatalogChainLoopsBack",
                   [](DiskBuilder& disk) {
                     // GOOD and F1 to F6 fill the seven entries of the first catalog sector, so F7
                     // goes into $11/E. Linking $11/E back to the first sector means every file is
                     // listed exactly once before the loop is reported.
                     for (int i = 1; i <= 7; ++i) disk.addFile(numbered("F", i), kTypeText, text("F\n"));
                     setLink(disk, {17, 14}, kFirstCatalogSector);
                   },
                   listing(" T 002", "F1") + listing(" T 002", "F2") + listing(" T 002", "F3") +
                       listing(" T 002", "F4") + listing(" T 002", "F5") + listing(" T 002", "F6") +
                       listing(" T 002", "F7") + kLoopMessage,
                   0},
        DamageCase{"CatalogSectorLinksToItself",
                   [](DiskBuilder& disk) { setLink(disk, kFirstCatalogSector, kFirstCatalogSector); }, kLoopMessage, 0},
        DamageCase{"EntryFailsAndNothingAfterItIsVisited",
                   [](DiskBuilder& disk) {
                     // GOOD is entry 0; entry 2 fails, entries 3 to 6 and the
                     // next catalog sector hold files too.
                     std::vector<FileHandle> files;
                     // GOOD is entry 0 and F1 is entry 1, so files[1] is F2 in entry 2. Because F2
                     // fails, F3 to F9 are never listed, and the second catalog sector is never
                     // read.
                     for (int i = 1; i <= 9; ++i) {
                       files.push_back(disk.addFile(numbered("F", i), kTypeText, text("F\n")));
                     }
                     setFirstList(disk, files[1], {35, 5});
                   },
                   listing(" T 002", "F1") +
                       "Bad track requested for track $23, sector $5.\n"
                       "Track/sector list in sector $23/5 doesn't exist, corrupt?\n",
                   20},
        DamageCase{"NextListOffTheDisk",
                   [](DiskBuilder& disk) {
                     FileHandle file = disk.addFile("BROKEN", kTypeText, text("X\n"));
                     // Track 40 ($28) is off the disk. Unlike the catalog case, a failing list
                     // also prints the "doesn't exist" line for the file.
                     setLink(disk, file.listSectors[0], {40, 1});
                   },
                   "Bad track requested for track $28, sector $1.\n"
                   "Track/sector list in sector $28/1 doesn't exist, corrupt?\n",
                   20},
        DamageCase{"ListChainLoopsBack",
                   [](DiskBuilder& disk) {
                     FileHandle file = disk.addFile("LOOPY", kTypeText, text("X\n"));
                     // A list that links to itself is caught as already read for this file, and
                     // the run ends with status 20.
                     setLink(disk, file.listSectors[0], file.listSectors[0]);
                   },
                   "Track/sector list in sector $12/D was already read for this file; its list chain loops back, "
                   "corrupt?\n",
                   20},
        DamageCase{"TooManySectors",
                   [](DiskBuilder& disk) {
                     FileHandle file = disk.addFile("HUGE", kTypeText, text("X\n"));
                     // Rewriting the list with a sector offset of 65415 pushes the combined count
                     // past 65535, and the message reports it as 65536.
                     disk.writeTrackSectorList(file.listSectors[0], {}, 65415, {file.dataSectors[0]});
                   },
                   "Too many sectors (got 65536 so far) in the combined track/sector lists.\n", 20},
        DamageCase{"BinaryFirstDataSectorOffTheDisk",
                   [](DiskBuilder& disk) {
                     FileHandle file = disk.addFile("CODE", kTypeBinary, DiskBuilder::binaryContents(0x300, text("X")));
                     // A binary file needs its first data sector to read its address and length,
                     // so a first pair on track 35 fails the entry.
                     disk.writeTrackSectorList(file.listSectors[0], {}, 0, {{35, 0}});
                   },
                   "Bad track requested for track $23, sector $0.\n", 20},
        DamageCase{"BinaryBeginsWithAHole",
                   [](DiskBuilder& disk) { disk.addSparseFile("CODE", kTypeBinary, {{1, text("X")}}); },
                   "CODE has no first data sector; the first pair of its track/sector list is empty.\n", 20},
        DamageCase{"BasicWithAnOffsetListAndNoPairs",
                   [](DiskBuilder& disk) {
                     // A BASIC file with a list that starts at offset 122 and holds no pairs has
                     // no first data sector, so it fails just as a binary file does. A text file
                     // in the same state is listed with status 0.
                     FileHandle file = disk.addFile("PROGRAM", kTypeApplesoft, DiskBuilder::basicContents(text("X")));
                     disk.writeTrackSectorList(file.listSectors[0], {}, 122, {});
                   },
                   "PROGRAM has no first data sector; its list starts at sector offset 122.\n", 20},
        DamageCase{"BinaryWithAnOffsetListAndNoPairs",
                   [](DiskBuilder& disk) {
                     FileHandle file = disk.addFile("CODE", kTypeBinary, DiskBuilder::binaryContents(0x300, text("X")));
                     disk.writeTrackSectorList(file.listSectors[0], {}, 122, {});
                   },
                   "CODE has no first data sector; its list starts at sector offset 122.\n", 20},
        // Files with no data: an empty one is passed over, one whose only
        // list lies past its start is listed as it stands.
        DamageCase{"EmptyFileHasNoLine", [](DiskBuilder& disk) { disk.addFile("EMPTY", kTypeText, {}); }, "", 0},
        DamageCase{"SecondListWithOffsetZeroEmptiesTheFile",
                   [](DiskBuilder& disk) {
                     FileHandle file = disk.addFile("WIPED", kTypeText, text("X\n"));
                     // The second list, at $13/0, also has sector offset 0 and no pairs. The file
                     // is then treated like EMPTY: no line, and status 0.
                     disk.writeTrackSectorList(file.listSectors[0], {19, 0}, 0, file.dataSectors);
                     disk.writeTrackSectorList({19, 0}, {}, 0, {});
                   },
                   "", 0},
        DamageCase{"TextWithAnOffsetListAndNoPairs",
                   [](DiskBuilder& disk) {
                     FileHandle file = disk.addFile("NOTES", kTypeText, text("X\n"));
                     disk.writeTrackSectorList(file.listSectors[0], {}, 122, {});
                   },
                   listing(" T 002", "NOTES"), 0},
        DamageCase{"RandomAccessTextWithDataOnlyInItsThirdList",
                   [](DiskBuilder& disk) {
                     // Record 250 falls in the third list, which covers positions 244 to 365. The
                     // file counts as three lists plus one data sector, which gives 004, and AFTER
                     // is still listed.
                     disk.addSparseFile("RECORDS", kTypeText, {{250, text("R\n")}});
                     disk.addFile("AFTER", kTypeText, text("A\n"));
                   },
                   listing(" T 004", "RECORDS") + listing(" T 002", "AFTER"), 0}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.what); });

// A file spanning many sectors followed by a file with a gap between its
// two lists: the gap must be holes, not what the big file left in the map.
TEST(Listing, GapInALaterFileHoldsNothingOfAnEarlierOne) {
  DiskBuilder disk;
  // BIG fills a long run of sectors, so GAPPY's gap positions would pick up BIG's data if earlier
  // entries were left over in the map.
  disk.addFile("BIG", kTypeText, text(std::string(300 * 256, 'B')));
  FileHandle gappy = disk.addFile("GAPPY", kTypeText, text("FIRST"));
  const SectorRef secondList{3, 0}, lastData{3, 1};
  // The first list holds GAPPY's data at position 0, and the second list starts at offset 244 with
  // one sector. Positions 1 to 243 are therefore holes.
  disk.writeTrackSectorList(gappy.listSectors[0], secondList, 0, gappy.dataSectors);
  disk.writeTrackSectorList(secondList, {}, 244, {lastData});
  disk.writeSector(lastData, text("LAST"));

  MemoryFileSystem files;
  files.addFile(kImageName, disk.bytes());
  const char* arguments[] = {"brackwater", "DISKIMAGE=DISK.DSK", "DUMPFILES", "NOCOMMENT", "KEEPTAIL"};
  CapturingConsole console;
  // Calls runProgram directly. argv[0] is the program name and counts in the argc of 5.
  EXPECT_EQ(runProgram(5, arguments, console, files), 0);
  EXPECT_EQ(console.text(), listing(" T 303", "BIG") + listing(" T 002", "GAPPY"));
  std::vector<std::uint8_t> expected = text("FIRST");
  // The expected file is "FIRST", zeros up to 244 sectors, "LAST", and zeros to the end of sector
  // 245, with the holes written as zero-filled sectors.
  expected.resize(244 * 256, 0);
  for (std::uint8_t byte : text("LAST")) expected.push_back(byte);
  expected.resize(245 * 256, 0);
  EXPECT_EQ(files.file("GAPPY"), expected);
}

// ---- The real program

TEST(ListingEndToEnd, SampleDisk) {
  testing::TemporaryDirectory directory;
  testing::writeFile(directory.path() / "SAMPLE.DSK", testing::buildSampleDisk().bytes());
  // Runs the built program in a temporary directory and checks that its output matches the
  // in-process sample listing exactly.
  testing::BinaryRun run = testing::runBinary(directory.path(), {"DISKIMAGE=SAMPLE.DSK"});
  EXPECT_EQ(run.output, kSampleListing);
  EXPECT_EQ(run.status, 0);
}

TEST(ListingEndToEnd, CatalogThatLoopsBackEndsWithSuccess) {
  DiskBuilder disk = testing::buildSampleDisk();
  // The first catalog sector links to itself, so its entries are listed once, the loop message
  // follows, and the run still ends with status 0.
  setLink(disk, kFirstCatalogSector, kFirstCatalogSector);
  testing::TemporaryDirectory directory;
  testing::writeFile(directory.path() / "LOOP.DSK", disk.bytes());
  testing::BinaryRun run = testing::runBinary(directory.path(), {"DISKIMAGE=LOOP.DSK"});
  EXPECT_EQ(run.output, kSampleListing + kLoopMessage);
  EXPECT_EQ(run.status, 0);
}

TEST(ListingEndToEnd, FailedEntryEndsTheRunWithStatus20) {
  DiskBuilder disk;
  disk.addFile("GOOD", kTypeText, text("FINE\n"));
  FileHandle bad = disk.addFile("BAD", kTypeText, text("X\n"));
  disk.addFile("NEVER", kTypeText, text("X\n"));
  // Sector 16 is out of range, so BAD fails. Without KEEPGOING, NEVER is never listed and the
  // status is 20.
  setFirstList(disk, bad, {18, 16});
  testing::TemporaryDirectory directory;
  testing::writeFile(directory.path() / "BAD.DSK", disk.bytes());
  testing::BinaryRun run = testing::runBinary(directory.path(), {"DISKIMAGE=BAD.DSK"});
  EXPECT_EQ(run.output, listing(" T 002", "GOOD") +
                            "Bad sector requested for track $12, sector $10.\n"
                            "Track/sector list in sector $12/10 doesn't exist, corrupt?\n");
  EXPECT_EQ(run.status, 20);
}

}  // namespace
}  // namespace brackwater
