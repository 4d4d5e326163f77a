// PRINTSHOP mode: name records, picture records, and a library pair that
// stays in step whatever goes wrong on the host.

#include "extract/library_pair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"

namespace brackwater {
namespace {

using testing::DiskBuilder;
using testing::listing;
using testing::pattern;
using testing::runBrackwater;
using testing::RunResult;
using Bytes = std::vector<std::uint8_t>;

// Each case expects the first 16 characters, cut or blank-padded, with ':', '/' and backslash kept
// as they are.
TEST(NameRecord, FirstSixteenCharactersOfTheCatalogName) {
  struct {
    std::string_view catalogName;  // as the listing shows it: 30 characters
    std::string_view record;
  } const cases[] = {
      {"APPLE                         ", "APPLE           "},
      {"ABCDEFGHIJKLMNOPQRST          ", "ABCDEFGHIJKLMNOP"},
      {"A:B/C\\D                       ", "A:B/C\\D         "},
      {"                              ", "                "},
  };
  for (const auto& c : cases) {
    NameRecord record = nameRecordOf(FileName(c.catalogName));
    EXPECT_EQ(std::string_view(record.data(), record.size()), c.record);
  }
}

// ---- Whole PRINTSHOP runs

Bytes slice(const Bytes& bytes, std::size_t begin, std::size_t end) {
  // Copies bytes [begin, end). It is used to cut the expected 572-byte picture records out of the
  // file contents.
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
               bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The expected name record: the name blank-padded to 16 bytes, as nameRecordOf builds it.
Bytes record(std::string_view name) {
  std::string text(name);
  text.resize(16, ' ');
  return Bytes(text.begin(), text.end());
}

class PrintshopRun : public ::testing::Test {
 protected:
  // Pictures of every kind the mode takes, and binary files just off their
  // lengths, in this catalog order.
  void addPicturesAndNearMisses() {
    // APPLE's data is 576 bytes and the long-named picture's is 605, listed as L$240 and L$25D.
    // NOT572 and NOT580 are binary files of 572 and 580 bytes, and the tests expect both left out.
    disk.addFile("APPLE", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, apple));
    disk.addFile("ABCDEFGHIJKLMNOPQRST", testing::kTypeBinary,
                 DiskBuilder::binaryContents(0x5000, longPicture));
    disk.addFile("NOT572", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(572, 3)));
    disk.addFile("NOT580", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(580, 4)));
    // The ':' in this name shows as '_' in output messages, while its name record keeps the ':'.
    disk.addFile("A:B", testing::kTypeText, text);  // its text ends at byte 580
    // A 578-byte BASIC file, listed as L$242, that the run takes as a picture.
    disk.addFile("BASIC PIC", testing::kTypeApplesoft, DiskBuilder::basicContents(basic));
    disk.addFile("HELLO", testing::kTypeText, DiskBuilder::textContents("HELLO\n"));
  }

  // The listing of every full run: all seven entries in catalog order, with the header words of
  // each binary and BASIC file.
  std::string allListed() const {
    return listing(" B 004", "APPLE", ",A$5000,L$240") +
           listing(" B 004", "ABCDEFGHIJKLMNOPQRST", ",A$5000,L$25D") +
           listing(" B 004", "NOT572", ",A$5000,L$23C") + listing(" B 004", "NOT580", ",A$5000,L$244") +
           listing(" T 004", "A:B", "") + listing(" A 004", "BASIC PIC", ",L$242") +
           listing(" T 002", "HELLO", "");
  }

  // The records of the first pictures, in catalog order.
  Bytes appleRecord() const { return slice(apple, 0, 572); }
  // The last 572 of the 605 bytes: 605 - 572 = 33.
  Bytes longRecord() const { return slice(longPicture, 33, 605); }
  // From the 580-byte text, the expected record spans bytes 4 to 576.
  Bytes textRecord() const { return slice(text, 4, 576); }
  // From the 578-byte program, the expected record spans bytes 2 to 574.
  Bytes basicRecord() const { return slice(basic, 2, 574); }

  // The image is added only here, so each test can finish the disk and seed the file system first.
  // Extra options follow DISKIMAGE and PRINTSHOP.
  RunResult run(const std::vector<std::string>& more = {}) {
    files.addFile("GAMES.DSK", disk.bytes());
    std::vector<std::string> options{"DISKIMAGE=GAMES.DSK", "PRINTSHOP"};
    options.insert(options.end(), more.begin(), more.end());
    return runBrackwater(files, options);
  }

  // These lengths (576, 605, 580, 578) are the ones the L values in allListed show.
  const Bytes apple = pattern(576, 1);
  const Bytes longPicture = pattern(605, 2);
  const Bytes text = pattern(580, 5);
  const Bytes basic = pattern(578, 6);
  DiskBuilder disk;
  MemoryFileSystem files;
};

TEST_F(PrintshopRun, CollectsPicturesIntoThePairInCatalogOrder) {
  addPicturesAndNearMisses();
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, allListed());
  EXPECT_EQ(files.file("GAMES.nam"),
            joined({record("APPLE"), record("ABCDEFGHIJKLMNOP"), record("A:B"), record("BASIC PIC")}));
  EXPECT_EQ(files.file("GAMES.dat"), joined({appleRecord(), longRecord(), textRecord(), basicRecord()}));
  // Three files: the image and the pair, with no temporary left behind.
  EXPECT_EQ(files.files().size(), 3u);
}

// With VERBOSE, the messages name each catalog entry, with ':' shown as '_', and never a library
// file.
TEST_F(PrintshopRun, MessagesNameTheEntryNotTheLibraryFile) {
  addPicturesAndNearMisses();
  RunResult result = run({"VERBOSE"});
  EXPECT_EQ(result.status, 0);
  for (const char* message : {"Opening output file \"APPLE\".\n", "Not writing \"NOT572\".\n",
                              "Opening output file \"A_B\".\n", "Not writing \"HELLO\".\n"}) {
    EXPECT_NE(result.output.find(message), std::string::npos) << message;
  }
  EXPECT_EQ(result.output.find("GAMES.nam\""), std::string::npos);
  EXPECT_EQ(result.output.find("GAMES.dat\""), std::string::npos);
}

TEST_F(PrintshopRun, RunWithoutPicturesLeavesNoPairBehind) {
  disk.addFile("NOT572", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(572, 3)));
  disk.addFile("HELLO", testing::kTypeText, DiskBuilder::textContents("HELLO\n"));
  // An old pair, which a run that takes no picture must delete.
  files.addFile("GAMES.nam", record("OLD"));
  files.addFile("GAMES.dat", pattern(572, 9));
  RunResult result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, listing(" B 004", "NOT572", ",A$5000,L$23C") + listing(" T 002", "HELLO", ""));
  EXPECT_FALSE(files.exists("GAMES.nam"));
  EXPECT_FALSE(files.exists("GAMES.dat"));
}

// After a one-picture run, the pair holds only APPLE's records and nothing of the old pair.
TEST_F(PrintshopRun, OldPairIsReplaced) {
  disk.addFile("APPLE", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, apple));
  files.addFile("GAMES.nam", record("OLD"));
  files.addFile("GAMES.dat", pattern(572, 9));
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(files.file("GAMES.nam"), record("APPLE"));
  EXPECT_EQ(files.file("GAMES.dat"), appleRecord());
}

// Either library file refused: no record of the picture in either, the
// entry still listed, and the walk goes on.
TEST_F(PrintshopRun, LibraryFileThatCannotBeOpenedStoresNeitherRecord) {
  addPicturesAndNearMisses();
  for (const char* refused : {"GAMES.nam", "GAMES.dat"}) {
    SCOPED_TRACE(refused);
    // Each refused name gets a fresh file system, because run adds the image to it.
    files = MemoryFileSystem();
    files.refuseOpening(refused);
    RunResult result = run();
    EXPECT_EQ(result.status, 20);  // pictures were to be written and were not
    // Each of the four pictures reports the refusal before its listing line. The near misses and
    // HELLO report nothing, and the walk still reaches the last entry.
    EXPECT_EQ(result.output,
              "Unable to open file \"APPLE\".\n" + listing(" B 004", "APPLE", ",A$5000,L$240") +
                  "Unable to open file \"ABCDEFGHIJKLMNOPQRST\".\n" +
                  listing(" B 004", "ABCDEFGHIJKLMNOPQRST", ",A$5000,L$25D") +
                  listing(" B 004", "NOT572", ",A$5000,L$23C") +
                  listing(" B 004", "NOT580", ",A$5000,L$244") + "Unable to open file \"A_B\".\n" +
                  listing(" T 004", "A:B", "") + "Unable to open file \"BASIC PIC\".\n" +
                  listing(" A 004", "BASIC PIC", ",L$242") + listing(" T 002", "HELLO", ""));
    // Neither the refused file nor its partner is left behind.
    EXPECT_FALSE(files.exists("GAMES.nam"));
    EXPECT_FALSE(files.exists("GAMES.dat"));
  }
}

// A picture that cannot be stored ends the run, and the pair the run was
// building goes with it: the old pair stays as it was, with no temporary
// left beside it.
TEST_F(PrintshopRun, RunFailingPartWayLeavesTheOldPairAsItWas) {
  addPicturesAndNearMisses();
  const Bytes oldNames = record("OLD");
  const Bytes oldData = pattern(572, 9);
  struct Case {
    const char* name;
    void (*fault)(MemoryFileSystem&);
    std::string output;
  };
  // The 1000-byte limit holds one 572-byte record but not two (1144), so the run stops at the
  // second picture. The flush faults strike only after the whole catalog is listed.
  const Case cases[] = {
      {"no room for a second picture", [](MemoryFileSystem& f) { f.limitFileSize(1000); },
       listing(" B 004", "APPLE", ",A$5000,L$240") + "Error while writing data to \"ABCDEFGHIJKLMNOPQRST\".\n"},
      {"name file fails to flush", [](MemoryFileSystem& f) { f.failFinishing("GAMES.nam"); },
       allListed() + "Error while writing data to \"GAMES.nam\".\n"},
      {"data file fails to flush", [](MemoryFileSystem& f) { f.failFinishing("GAMES.dat"); },
       allListed() + "Error while writing data to \"GAMES.dat\".\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files = MemoryFileSystem();
    files.addFile("GAMES.nam", oldNames);
    files.addFile("GAMES.dat", oldData);
    // The old pair is in place before the fault is set, so only the run's own files meet it.
    c.fault(files);
    RunResult result = run();
    EXPECT_EQ(result.status, 20);
    EXPECT_EQ(result.output, c.output);
    // Both old files come through byte for byte.
    EXPECT_EQ(files.file("GAMES.nam"), oldNames);
    EXPECT_EQ(files.file("GAMES.dat"), oldData);
    EXPECT_EQ(files.files().size(), 3u);  // the image and the old pair
  }
}

TEST_F(PrintshopRun, PictureSectorOffTheDiskLeavesNoPair) {
  disk.addFile("APPLE", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, apple));
  // A second picture whose list names a sector off the disk at position 1.
  const SectorRef list{30, 15};
  const SectorRef first{30, 14};
  disk.writeSector(first, slice(DiskBuilder::binaryContents(0x5000, apple), 0, 256));
  disk.writeTrackSectorList(list, {}, 0, {first, {40, 0}, first});
  testing::EntryFields broken;
  broken.firstList = list;
  broken.type = testing::kTypeBinary;
  broken.name = "BROKEN";
  broken.sectorCount = 4;
  // The broken entry follows APPLE, so APPLE is listed before the failure ends the run.
  disk.writeEntry(testing::kFirstCatalogSector, 1, broken);
  RunResult result = run();
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output,
            listing(" B 004", "APPLE", ",A$5000,L$240") + "Bad track requested for track $28, sector $0.\n");
  // APPLE's records go nowhere: the failed run leaves neither a pair nor a temporary.
  EXPECT_EQ(files.files().size(), 1u);  // the image alone
}

// The pair replaces what has its names: neither member may be the image.
TEST_F(PrintshopRun, PairThatWouldReplaceTheImageIsRefusedBeforeAnythingIsDone) {
  disk.addFile("APPLE", testing::kTypeBinary, DiskBuilder::binaryContents(0x5000, apple));
  struct {
    const char* image;
    const char* linkedName;  // a second name of the image file, if any
    const char* clash;       // the library file that is the image
  } const cases[] = {
      {"GAMES.nam", nullptr, "GAMES.nam"},
      {"GAMES.dat", nullptr, "GAMES.dat"},
      {"GAMES.DSK", "GAMES.nam", "GAMES.nam"},
      {"GAMES.DSK", "GAMES.dat", "GAMES.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.image) + " " + c.clash);
    files = MemoryFileSystem();
    files.addFile(c.image, disk.bytes());
    if (c.linkedName != nullptr) {
      files.linkFile(c.linkedName, c.image);
    }
    // The library file that is not the image gets old contents, so the unchanged-files check
    // covers it too.
    for (const char* other : {"GAMES.nam", "GAMES.dat"}) {
      bool isImage = std::string_view(other) == c.image;
      bool isLink = c.linkedName != nullptr && std::string_view(other) == c.linkedName;
      if (!isImage && !isLink) {
        files.addFile(other, record("OLD"));
      }
    }
    // A snapshot of every file, compared after the run to show nothing was created, changed or
    // removed.
    const auto before = files.files();
    std::string option = std::string("DISKIMAGE=") + c.image;
    RunResult result = runBrackwater(files, {option, "PRINTSHOP"});
    // Status 10 and one message naming the clashing file and the image, with every file as it was.
    EXPECT_EQ(result.status, 10);
    EXPECT_EQ(result.output, std::string("The Printshop library file \"") + c.clash +
                                 "\" would replace the disk image \"" + c.image + "\"; nothing was done.\n");
    EXPECT_EQ(files.files(), before);
  }
}

}  // namespace
}  // namespace brackwater
