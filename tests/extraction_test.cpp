// Whole extraction runs in-process: a disk from the disk builder, the program
// run through runProgram on an in-memory file system, and every output file
// compared byte for byte with the bytes the builder put on the disk.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"

namespace brackwater::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// This file's data: the shared pattern with a step and period of its own.
Bytes pattern(std::size_t size, int seed) { return testing::pattern(size, seed, 11, 240); }

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// One file of the test disk and what the program is to make of it.
struct DiskFile {
  std::string name;
  std::uint8_t type;  // without the lock bit
  bool locked;
  std::int32_t fileLength;  // by the rule of its type
  std::string listingLine;
  FileHandle handle;

  bool isText() const { return type == kTypeText; }
  bool isBinary() const { return (type & kTypeBinary) != 0; }
};

// A disk with a file of every kind the length rules tell apart.
class ExtractionRun : public ::testing::Test {
 protected:
  ExtractionRun() {
    Bytes program = pattern(300, 1);
    program.back() = 0x1A;  // an end-of-file mark of the file's own
    add("HELLO", kTypeText, false, DiskBuilder::textContents(std::string(300, 'X') + "\nEND\n"), 305,
        " T 003 HELLO                         ");
    add("NOTES", kTypeText, true, DiskBuilder::textContents("LOCKED NOTE\n"), 12,
        "*T 002 NOTES                         ");
    add("PROG", kTypeBinary, false, DiskBuilder::binaryContents(0x0300, program), 304,
        " B 003 PROG                          ,A$300,L$12C");
    add("GREETING", kTypeApplesoft, false, DiskBuilder::basicContents(pattern(100, 2)), 102,
        " A 002 GREETING                      ,L$64");
    add("INTPROG", kTypeInteger, false, DiskBuilder::basicContents(pattern(50, 3)), 52,
        " I 002 INTPROG                       ,L$32");
    add("RAWDATA", kTypeS, false, pattern(300, 4), 512, " R 003 RAWDATA                       ");
    // Behind the end of this text lies what an older, longer text left.
    Bytes tail = DiskBuilder::textContents("SHORT\n");
    tail.push_back(0x00);
    for (std::uint8_t byte : DiskBuilder::textContents("OLD LINE\nGONE")) tail.push_back(byte);
    tail.push_back(0x0D);
    add("TAIL", kTypeText, false, tail, 6, " T 002 TAIL                          ");
    // A random-access text file: records at positions 0 and 2, a hole between.
    DiskFile random{"RANDOM", kTypeText, false, 12, " T 003 RANDOM                        ", {}};
    random.handle = disk.addSparseFile(
        "RANDOM", kTypeText,
        {{0, DiskBuilder::textContents("RECORD ZERO\n")}, {2, DiskBuilder::textContents("RECORD TWO\n")}});
    diskFiles.push_back(random);
  }

  void add(const std::string& name, std::uint8_t type, bool locked, const Bytes& contents,
           std::int32_t length, const std::string& line) {
    diskFiles.push_back({name, type, locked, length, line, disk.addFile(name, type, contents, locked)});
  }

  // The file's sectors as they sit on the disk, holes as zeros.
  Bytes storedBytes(const DiskFile& file) const {
    Bytes stored;
    for (SectorRef at : file.handle.dataSectors) {
      if (at.isNone()) {
        stored.insert(stored.end(), kSectorSize, 0);
      } else {
        auto begin = disk.bytes().begin() + static_cast<std::ptrdiff_t>(sectorOffset(at));
        stored.insert(stored.end(), begin, begin + static_cast<std::ptrdiff_t>(kSectorSize));
      }
    }
    return stored;
  }

  RunResult run(std::vector<std::string> options) {
    files.addFile("GAMES.DSK", disk.bytes());
    options.insert(options.begin(), "DISKIMAGE=GAMES.DSK");
    return runBrackwater(files, options);
  }

  std::string allListed() const {
    std::string lines;
    for (const DiskFile& file : diskFiles) lines += file.listingLine + "\n";
    return lines;
  }

  const DiskFile& diskFile(std::string_view name) const {
    for (const DiskFile& file : diskFiles) {
      if (file.name == name) return file;
    }
    throw std::invalid_argument("no such file on the test disk");
  }

  DiskBuilder disk;
  std::vector<DiskFile> diskFiles;
  MemoryFileSystem files;
};

struct SwitchSet {
  std::vector<std::string> options;
  bool dropHeader = false;
  bool keepTail = false;
  bool convertText = false;
  bool noComment = false;
  bool textFilesOnly = false;
};

TEST_F(ExtractionRun, EveryFileComesOutAsStoredUnderEachSetOfSwitches) {
  const SwitchSet sets[] = {
      {{"DUMPFILES"}},
      {{"DUMPFILES", "DROPHEADER"}, true},
      {{"DUMPFILES", "KEEPTAIL"}, false, true},
      {{"DUMPFILES", "CONVERTTEXT"}, false, false, true},
      {{"DUMPFILES", "NOCOMMENT"}, false, false, false, true},
      {{"DUMPFILES", "TEXTFILESONLY"}, false, false, false, false, true},
      {{"DUMPFILES", "KEEPTAIL", "CONVERTTEXT"}, false, true, true},
      {{"DUMPFILES", "KEEPTAIL", "DROPHEADER", "NOCOMMENT"}, true, true, false, true},
  };
  for (const SwitchSet& set : sets) {
    std::string label;
    for (const std::string& option : set.options) label += option + " ";
    SCOPED_TRACE(label);
    files = MemoryFileSystem();
    RunResult result = run(set.options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, allListed());

    std::set<std::string> expectedNames{"GAMES.DSK"};
    for (const DiskFile& file : diskFiles) {
      SCOPED_TRACE(file.name);
      if (set.textFilesOnly && !file.isText()) continue;
      expectedNames.insert(file.name);
      if (!files.exists(file.name)) {
        ADD_FAILURE() << "not written";
        continue;
      }
      Bytes stored = storedBytes(file);
      bool dropsHeader = set.dropHeader && file.isBinary();
      std::size_t begin = dropsHeader ? 4 : 0;
      std::size_t length = static_cast<std::size_t>(set.keepTail ? static_cast<std::int32_t>(stored.size())
                                                                 : file.fileLength) -
                           begin;
      Bytes expected(stored.begin() + static_cast<std::ptrdiff_t>(begin),
                     stored.begin() + static_cast<std::ptrdiff_t>(begin + length));
      if (set.convertText && file.isText()) {
        for (std::uint8_t& byte : expected) {
          byte &= 0x7F;
          if (byte == 0x0D) byte = 0x0A;
        }
      }
      if (!set.noComment) {
        for (std::uint8_t byte : bytesOf("\x1A\r\n" + file.listingLine + "\r\n")) expected.push_back(byte);
      }
      EXPECT_EQ(files.file(file.name), expected);
    }
    std::set<std::string> written;
    for (const auto& [name, bytes] : files.files()) written.insert(name);
    EXPECT_EQ(written, expectedNames);
    EXPECT_EQ(files.file("GAMES.DSK"), disk.bytes());
  }
}

TEST_F(ExtractionRun, ConvertedTextEndsLinesInLineFeedsAndTheTrailerInCarriageReturns) {
  RunResult result = run({"DUMPFILES", "CONVERTTEXT"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(files.file("NOTES"), bytesOf("LOCKED NOTE\n\x1A\r\n*T 002 NOTES                         \r\n"));
}

TEST_F(ExtractionRun, ListingLineComesLastForEveryEntryWrittenOrNot) {
  for (bool dumpFiles : {true, false}) {
    SCOPED_TRACE(dumpFiles ? "DUMPFILES" : "listing only");
    files = MemoryFileSystem();
    std::vector<std::string> options{"VERBOSE", "TEXTFILESONLY"};
    if (dumpFiles) options.push_back("DUMPFILES");
    RunResult result = run(options);
    EXPECT_EQ(result.status, 0);
    for (const DiskFile& file : diskFiles) {
      bool written = dumpFiles && file.isText();
      std::string message =
          written ? "Opening output file \"" + file.name + "\".\n" : "Not writing \"" + file.name + "\".\n";
      EXPECT_NE(result.output.find(message + file.listingLine + "\n"), std::string::npos) << file.name;
    }
    if (!dumpFiles) {
      EXPECT_EQ(files.files().size(), 1u);  // the image alone: no file was opened
    }
  }
}

TEST_F(ExtractionRun, NamePrefixIsPutInFrontOfEveryName) {
  disk.addFile("", kTypeText, DiskBuilder::textContents("NAMELESS\n"));  // a name of blanks
  files.addDirectory("out");
  RunResult result = run({"DUMPFILES", "NAMEPREFIX=out/", "VERBOSE"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(
      result.output.find("Not writing \"out/\".\n" + std::string(" T 002") + std::string(31, ' ') + "\n"),
      std::string::npos);
  for (const DiskFile& file : diskFiles) EXPECT_TRUE(files.exists("out/" + file.name)) << file.name;
  EXPECT_EQ(files.files().size(), diskFiles.size() + 1);

  files = MemoryFileSystem();
  result = run({"DUMPFILES", "NAMEPREFIX=copy-of-"});
  EXPECT_EQ(result.status, 0);
  for (const DiskFile& file : diskFiles) EXPECT_TRUE(files.exists("copy-of-" + file.name)) << file.name;
  EXPECT_EQ(files.files().size(), diskFiles.size() + 1);
}

TEST_F(ExtractionRun, PrefixNamingAMissingDirectoryFailsEveryOpenButTheListingRunsOn) {
  RunResult result = run({"DUMPFILES", "NAMEPREFIX=nowhere/"});
  EXPECT_EQ(result.status, 20);  // files were to be written and were not
  std::string expected;
  for (const DiskFile& file : diskFiles) {
    expected += "Unable to open file \"nowhere/" + file.name + "\".\n" + file.listingLine + "\n";
  }
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(files.files().size(), 1u);
}

TEST_F(ExtractionRun, NamesThatMeetKeepEveryFile) {
  const char* names[] = {"A:B", "A/B", "A\\B", "A_B"};
  for (const char* name : names) disk.addFile(name, kTypeText, DiskBuilder::textContents(std::string(name) + "\n"));
  files.addFile("A_B~3", Bytes{1, 2, 3});  // older than the run: replaced, as any other
  RunResult result = run({"DUMPFILES", "NOCOMMENT"});
  EXPECT_EQ(result.status, 0);
  std::string expected = allListed();
  expected += listing(" T 002", "A:B");
  for (int copy = 2; copy <= 4; ++copy) {
    expected += "\"A_B\" was already written in this run; writing \"A_B~" + std::to_string(copy) + "\" instead.\n";
    expected += listing(" T 002", names[copy - 1]);
  }
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(files.file("A_B"), DiskBuilder::textContents("A:B\n"));
  EXPECT_EQ(files.file("A_B~2"), DiskBuilder::textContents("A/B\n"));
  EXPECT_EQ(files.file("A_B~3"), DiskBuilder::textContents("A\\B\n"));
  EXPECT_EQ(files.file("A_B~4"), DiskBuilder::textContents("A_B\n"));
}

TEST_F(ExtractionRun, DataFileThatFailsToFlushEndsTheRun) {
  files.failFinishing("PROG");
  RunResult result = run({"DUMPFILES"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output, diskFile("HELLO").listingLine + "\n" + diskFile("NOTES").listingLine + "\n" +
                               "Error while writing data to \"PROG\".\n");
}

TEST_F(ExtractionRun, DataFileRefusedPartWayEndsTheRun) {
  files.limitFileSize(200);
  RunResult result = run({"DUMPFILES", "NOCOMMENT"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output, "Error while writing data to \"HELLO\".\n");
  EXPECT_FALSE(files.exists("HELLO"));  // no half-written file, no temporary
  EXPECT_EQ(files.files().size(), 1u);
}

// A write that fails part way leaves an older file of that name as it was.
TEST_F(ExtractionRun, FailedWriteLeavesTheOlderFileAlone) {
  files.addFile("HELLO", Bytes(300, 0x77));
  files.limitFileSize(200);
  RunResult result = run({"DUMPFILES", "NOCOMMENT"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(files.file("HELLO"), Bytes(300, 0x77));
  EXPECT_EQ(files.files().size(), 2u);  // the image and the old HELLO
}

// The output would replace the image being read: under its own name in the
// current directory, through the prefix, or through a second name.
TEST_F(ExtractionRun, TheDiskImageIsNeverWrittenOver) {
  struct {
    const char* image;
    const char* prefix;
    const char* linkedName;
    const char* outputName;
  } const cases[] = {
      {"HELLO", "", nullptr, "HELLO"},
      {"disks/HELLO", "disks/", nullptr, "disks/HELLO"},
      {"GAMES.DSK", "", "HELLO", "HELLO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputName);
    files = MemoryFileSystem();
    files.addDirectory("disks");
    files.addFile(c.image, disk.bytes());
    if (c.linkedName != nullptr) files.linkFile(c.linkedName, c.image);
    RunResult result = runBrackwater(
        files, {std::string("DISKIMAGE=") + c.image, std::string("NAMEPREFIX=") + c.prefix, "DUMPFILES"});
    EXPECT_EQ(result.status, 20);  // a file that was to be written was not
    std::string expected =
        "Not writing \"" + std::string(c.outputName) + "\": it is the disk image being read.\n" + allListed();
    EXPECT_EQ(result.output, expected);
    EXPECT_EQ(files.file(c.image), disk.bytes());
    EXPECT_TRUE(files.exists(std::string(c.prefix) + "NOTES"));
  }
}

// A text file whose list names a sector off the disk: harmless behind the
// end of the text until KEEPTAIL writes that far; fatal before it.
TEST_F(ExtractionRun, TextSectorOffTheDisk) {
  const SectorRef list{30, 15};
  const SectorRef text{30, 14};
  disk.writeSector(text, DiskBuilder::textContents("SHORT\n"));
  EntryFields entry;
  entry.firstList = list;
  entry.type = kTypeText;
  entry.name = "DAMAGED";
  entry.sectorCount = 3;
  disk.writeEntry(kFirstCatalogSector, 0, entry);  // in place of HELLO, the first entry
  const std::string damagedLine = " T 003 DAMAGED                       \n";
  const std::string otherLines = allListed().substr(diskFiles[0].listingLine.size() + 1);

  disk.writeTrackSectorList(list, {}, 0, {text, {40, 0}});
  RunResult result = run({"DUMPFILES", "NOCOMMENT"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, damagedLine + otherLines);
  EXPECT_EQ(files.file("DAMAGED"), DiskBuilder::textContents("SHORT\n"));

  files = MemoryFileSystem();
  result = run({"DUMPFILES", "KEEPTAIL"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output, "Bad track requested for track $28, sector $0.\n");

  files = MemoryFileSystem();
  disk.writeTrackSectorList(list, {}, 0, {{40, 0}, text});
  result = run({});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output, "Bad track requested for track $28, sector $0.\n");
}

}  // namespace
}  // namespace brackwater::testing
