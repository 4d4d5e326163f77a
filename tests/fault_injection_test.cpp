// Where the host refuses what the program asks of it: names too long for the
// host, a file standing where the prefix names a directory, a comment trailer
// whose file cannot be opened again, a disk that fills up. Each refusal gets
// its message (or, for the trailer, deliberately none), the right status, and
// nothing is left behind that the run did not mean to leave.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/memory_file_system.h"
#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/run_binary.h"

namespace brackwater::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// The bytes of a written text file: its Apple II text, then the trailer.
Bytes textWithTrailer(std::string_view text, std::string_view listingLine) {
  Bytes bytes = DiskBuilder::textContents(text);
  bytes.insert(bytes.end(), {0x1A, '\r', '\n'});
  bytes.insert(bytes.end(), listingLine.begin(), listingLine.end() - 1);
  bytes.insert(bytes.end(), {'\r', '\n'});
  return bytes;
}

Bytes readHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> namesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    names.insert(fs::relative(entry.path(), directory).string());
  }
  return names;
}

std::set<std::string> pathsIn(const MemoryFileSystem& files) {
  std::set<std::string> paths;
  for (const auto& [path, bytes] : files.files()) paths.insert(path);
  return paths;
}

// Two small text files: HELLO, then OTHER.
DiskBuilder twoTextFiles() {
  DiskBuilder disk;
  disk.addFile("HELLO", kTypeText, DiskBuilder::textContents("HELLO\n"));
  disk.addFile("OTHER", kTypeText, DiskBuilder::textContents("OTHER\n"));
  return disk;
}

const std::string kHelloLine = listing(" T 002", "HELLO");
const std::string kOtherLine = listing(" T 002", "OTHER");

// An image path past what the host takes as a path (4,096 characters) or as
// one name in it (255) never reaches the host: the command line refuses it
// whole, before any file is opened, created or deleted. A path the command
// line takes but the host cannot open (it runs through a file) ends the run
// with the open message.
TEST(HostRefusals, ImagePathTooLongForTheHost) {
  TemporaryDirectory directory;
  writeFile(directory.path() / "afile", DiskBuilder().bytes());
  const std::set<std::string> before = namesIn(directory.path());

  std::string deepPath;
  while (deepPath.size() < 5000) deepPath += "deep/";
  deepPath += "x.dsk";
  const std::string longName = std::string(300, 'n') + ".dsk";
  struct {
    const char* label;
    std::string image;
    std::string output;
    int status;
  } const cases[] = {
      {"a path of over 4,096 characters", deepPath,
       "The option \"DISKIMAGE=" + deepPath.substr(0, 30) +
           "...\" is longer than 259 characters; nothing was done.\n",
       10},
      {"a name of over 255 characters", longName,
       "The option \"DISKIMAGE=" + longName.substr(0, 30) +
           "...\" is longer than 259 characters; nothing was done.\n",
       10},
      {"a path through a file", "afile/x.dsk", "Unable to open \"afile/x.dsk\".\n", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BinaryRun run = runBinary(directory.path(), {"DISKIMAGE=" + c.image, "PRINTSHOP", "VERBOSE"});
    EXPECT_EQ(run.status, c.status);
    if (c.status == 10) {
      EXPECT_EQ(run.output, c.output);
    } else {
      EXPECT_TRUE(run.output.ends_with("Opening disk image file...\n" + c.output)) << run.output;
    }
    EXPECT_EQ(namesIn(directory.path()), before);
  }
}

// The longest prefix the command line takes (248 characters) and a catalog
// name of up to 30 make an output name past the host's 255 characters for
// one name: that file is reported as not opened, the run goes on, and it
// ends with failure since a file was not written.
TEST(HostRefusals, OutputNameTooLongForTheHost) {
  TemporaryDirectory directory;
  DiskBuilder disk;
  disk.addFile("LONGNAM", kTypeText, DiskBuilder::textContents("FITS\n"));
  disk.addFile("LONGNAME", kTypeText, DiskBuilder::textContents("DOES NOT\n"));
  writeFile(directory.path() / "GAMES.DSK", disk.bytes());
  const std::string prefix(248, 'p');

  BinaryRun run = runBinary(directory.path(), {"DISKIMAGE=GAMES.DSK", "DUMPFILES", "NAMEPREFIX=" + prefix});

  EXPECT_EQ(run.status, 20);
  const std::string fits = listing(" T 002", "LONGNAM");
  const std::string doesNot = listing(" T 002", "LONGNAME");
  EXPECT_EQ(run.output, fits + "Unable to open file \"" + prefix + "LONGNAME\".\n" + doesNot);
  EXPECT_EQ(readHostFile(directory.path() / (prefix + "LONGNAM")), textWithTrailer("FITS\n", fits));
  EXPECT_EQ(namesIn(directory.path()), (std::set<std::string>{"GAMES.DSK", prefix + "LONGNAM"}));
}

// KEEPTYPES adds seven characters: a name that fits without them and not
// with them is refused by the host like any name too long, never cut.
TEST(HostRefusals, TypeTagMakesAnOutputNameTooLongForTheHost) {
  TemporaryDirectory directory;
  DiskBuilder disk;
  disk.addFile("SHORT", kTypeText, DiskBuilder::textContents("FITS\n"));
  disk.addFile("LONGNAM", kTypeText, DiskBuilder::textContents("DOES NOT\n"));
  writeFile(directory.path() / "GAMES.DSK", disk.bytes());
  const std::string prefix(243, 'p');  // 243 + 5 + 7 = 255, the host's limit

  BinaryRun run = runBinary(directory.path(), {"DISKIMAGE=GAMES.DSK", "DUMPFILES", "KEEPTYPES", "NAMEPREFIX=" + prefix});

  EXPECT_EQ(run.status, 20);
  EXPECT_EQ(run.output, listing(" T 002", "SHORT") + "Unable to open file \"" + prefix + "LONGNAM#040000\".\n" +
                            listing(" T 002", "LONGNAM"));
  EXPECT_EQ(readHostFile(directory.path() / (prefix + "SHORT#040000")), DiskBuilder::textContents("FITS\n"));
  EXPECT_EQ(namesIn(directory.path()), (std::set<std::string>{"GAMES.DSK", prefix + "SHORT#040000"}));
}

// NAMEPREFIX=afile/ where afile is a file: no output can be opened under it.
// Each file is reported and listed, the run ends with failure, and afile is
// left exactly as it was, on the host and in memory alike.
TEST(HostRefusals, FileStandingWhereThePrefixNamesADirectory) {
  const DiskBuilder disk = twoTextFiles();
  const Bytes afile{'K', 'E', 'E', 'P'};
  const std::vector<std::string> options{"DISKIMAGE=GAMES.DSK", "DUMPFILES", "NAMEPREFIX=afile/"};
  const std::string expected = "Unable to open file \"afile/HELLO\".\n" + kHelloLine +
                               "Unable to open file \"afile/OTHER\".\n" + kOtherLine;

  TemporaryDirectory directory;
  writeFile(directory.path() / "GAMES.DSK", disk.bytes());
  writeFile(directory.path() / "afile", afile);
  BinaryRun onHost = runBinary(directory.path(), options);
  EXPECT_EQ(onHost.status, 20);
  EXPECT_EQ(onHost.output, expected);
  EXPECT_EQ(readHostFile(directory.path() / "afile"), afile);
  EXPECT_EQ(namesIn(directory.path()), (std::set<std::string>{"GAMES.DSK", "afile"}));

  MemoryFileSystem files;
  files.addFile("GAMES.DSK", disk.bytes());
  files.addFile("afile", afile);
  RunResult inMemory = runBrackwater(files, options);
  EXPECT_EQ(inMemory.status, 20);
  EXPECT_EQ(inMemory.output, expected);
  EXPECT_EQ(files.file("afile"), afile);
  EXPECT_EQ(pathsIn(files), (std::set<std::string>{"GAMES.DSK", "afile"}));
}

// The trailer is written with the data, into the same file: a file that
// can be opened once gets its trailer all the same.
TEST(HostRefusals, TrailerNeedsNoSecondOpening) {
  MemoryFileSystem files;
  files.addFile("GAMES.DSK", twoTextFiles().bytes());
  files.refuseReopening("HELLO");

  RunResult run = runBrackwater(files, {"DISKIMAGE=GAMES.DSK", "DUMPFILES"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, kHelloLine + kOtherLine);
  EXPECT_EQ(files.file("HELLO"), textWithTrailer("HELLO\n", kHelloLine));
  EXPECT_EQ(files.file("OTHER"), textWithTrailer("OTHER\n", kOtherLine));
  EXPECT_EQ(pathsIn(files), (std::set<std::string>{"GAMES.DSK", "HELLO", "OTHER"}));
}

// The host's disk fills up, inside a file's data or inside its trailer: the
// file is reported, the run fails, and no part of that file is left behind.
TEST(HostRefusals, DiskFillingUp) {
  const Bytes hello = textWithTrailer("HELLO\n", kHelloLine);
  struct {
    const char* label;
    std::size_t room;
  } const cases[] = {
      {"inside the data of the second file", hello.size() + 4},
      {"inside the trailer of the second file", hello.size() + 6 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryFileSystem files;
    files.addFile("GAMES.DSK", twoTextFiles().bytes());
    files.addFile("OTHER", Bytes{'O', 'L', 'D'});
    files.limitDiskRoom(c.room);
    RunResult run = runBrackwater(files, {"DISKIMAGE=GAMES.DSK", "DUMPFILES"});
    EXPECT_EQ(run.status, 20);
    EXPECT_EQ(run.output, kHelloLine + "Error while writing data to \"OTHER\".\n");
    EXPECT_EQ(files.file("HELLO"), hello);
    EXPECT_EQ(files.file("OTHER"), (Bytes{'O', 'L', 'D'}));  // the older file stays
    EXPECT_EQ(pathsIn(files), (std::set<std::string>{"GAMES.DSK", "HELLO", "OTHER"}));
  }
}

}  // namespace
}  // namespace brackwater::testing
