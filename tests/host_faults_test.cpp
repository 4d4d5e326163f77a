// The built program against a real file system that does not cooperate: a
// file-size limit that refuses bytes part-way, output names that lead back
// to the disk image, directories that are not there.

#include <gtest/gtest.h>

#include <set>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/in_memory_run.h"
#include "tests/run_binary.h"

namespace brackwater::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// This file's data: the shared pattern with a step and period of its own.
Bytes pattern(std::size_t size, int seed) { return testing::pattern(size, seed, 3, 253); }

class HostFaults : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return directory_.path() / name; }
  void write(const std::string& name, const Bytes& bytes) { writeFile(path(name), bytes); }
  BinaryRun run(const std::vector<std::string>& arguments) { return runBinary(directory_.path(), arguments); }
  BinaryRun runLimited(const std::vector<std::string>& arguments, rlim_t limit) {
    return runBinary(directory_.path(), arguments, limit);
  }

 private:
  TemporaryDirectory directory_;
};

// A file that passes the limit fails the entry and the run, whether the
// output buffer meets the limit in the middle of the data or at the flush
// that closes the file; an older file of that name is left as it was, and
// no temporary file stays behind.
TEST_F(HostFaults, FileSizeLimitIsAWriteFailure) {
  struct {
    const char* label;
    std::size_t dataLength;
    rlim_t limit;
  } const cases[] = {
      {"past the output buffer", 40 * 1024, 8 * 1024},
      {"within the output buffer, at the final flush", 2000, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DiskBuilder disk;
    disk.addFile("FIRST", kTypeText, DiskBuilder::textContents("SMALL ENOUGH\n"));
    disk.addFile("BIG", kTypeBinary, DiskBuilder::binaryContents(0x0800, pattern(c.dataLength, 1)));
    disk.addFile("LAST", kTypeText, DiskBuilder::textContents("NEVER REACHED\n"));
    write("GAMES.DSK", disk.bytes());
    const Bytes older(100, 0x42);
    write("BIG", older);
    BinaryRun result = runLimited({"DISKIMAGE=GAMES.DSK", "DUMPFILES", "DROPHEADER"}, c.limit);
    EXPECT_EQ(result.status, 20);
    EXPECT_EQ(result.output, listing(" T 002", "FIRST", "") + "Error while writing data to \"BIG\".\n");
    EXPECT_EQ(readFile(path("BIG")), older);
    EXPECT_FALSE(fs::exists(path("LAST")));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path("."))) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"BIG", "FIRST", "GAMES.DSK"}));
  }
}

// The data file passes the limit: the pair the run built goes, and the old
// pair stays as it was.
TEST_F(HostFaults, FileSizeLimitLeavesTheOldPair) {
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(576, 1)));
  disk.addFile("SECOND", kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(576, 2)));
  write("GAMES.DSK", disk.bytes());
  const Bytes oldNames(16, 'O');
  const Bytes oldData = pattern(572, 9);
  write("GAMES.nam", oldNames);
  write("GAMES.dat", oldData);
  BinaryRun result = runLimited({"DISKIMAGE=GAMES.DSK", "PRINTSHOP"}, 1000);
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output, listing(" B 004", "FIRST", ",A$5000,L$240") + listing(" B 004", "SECOND", ",A$5000,L$240") +
                               "Error while writing data to \"GAMES.dat\".\n");
  EXPECT_EQ(readFile(path("GAMES.nam")), oldNames);
  EXPECT_EQ(readFile(path("GAMES.dat")), oldData);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path("."))) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"GAMES.DSK", "GAMES.dat", "GAMES.nam"}));
}

// Output names that reach the image file: its own name in the current
// directory, a prefix that spells its directory another way, a hard link
// and a symbolic link.
TEST_F(HostFaults, TheDiskImageIsNeverWrittenOver) {
  DiskBuilder disk;
  disk.addFile("HELLO", kTypeText, DiskBuilder::textContents("HELLO\n"));
  disk.addFile("OTHER", kTypeText, DiskBuilder::textContents("OTHER\n"));
  const std::string listed = listing(" T 002", "HELLO", "") + listing(" T 002", "OTHER", "");
  fs::create_directory(path("disks"));
  write("HELLO", disk.bytes());
  write("disks/HELLO", disk.bytes());
  write("GAMES.DSK", disk.bytes());
  fs::create_directory(path("hard"));
  fs::create_hard_link(path("GAMES.DSK"), path("hard/HELLO"));
  fs::create_directory(path("soft"));
  fs::create_symlink(path("GAMES.DSK"), path("soft/HELLO"));

  struct {
    const char* image;
    const char* prefix;
    const char* outputName;
  } const cases[] = {
      {"HELLO", "", "HELLO"},
      {"disks/HELLO", "./disks/../disks/", "./disks/../disks/HELLO"},
      {"GAMES.DSK", "hard/", "hard/HELLO"},
      {"GAMES.DSK", "soft/", "soft/HELLO"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputName);
    BinaryRun result =
        run({std::string("DISKIMAGE=") + c.image, std::string("NAMEPREFIX=") + c.prefix, "DUMPFILES"});
    EXPECT_EQ(result.status, 20);  // HELLO was to be written and was not
    EXPECT_EQ(result.output, "Not writing \"" + std::string(c.outputName) +
                                 "\": it is the disk image being read.\n" + listed);
    EXPECT_EQ(readFile(path(c.image)), disk.bytes());
    EXPECT_TRUE(fs::exists(path(std::string(c.prefix) + "OTHER")));
  }
  EXPECT_TRUE(fs::equivalent(path("GAMES.DSK"), path("hard/HELLO")));
  EXPECT_TRUE(fs::is_symlink(path("soft/HELLO")));
}

TEST_F(HostFaults, PrintshopPairLinkedToTheImageIsRefused) {
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(576, 1)));
  write("GAMES.DSK", disk.bytes());
  write("GAMES.dat", Bytes(572, 'D'));
  fs::create_hard_link(path("GAMES.DSK"), path("GAMES.nam"));
  BinaryRun result = run({"DISKIMAGE=GAMES.DSK", "PRINTSHOP"});
  EXPECT_EQ(result.status, 10);
  EXPECT_EQ(result.output,
            "The Printshop library file \"GAMES.nam\" would replace the disk image \"GAMES.DSK\"; nothing "
            "was done.\n");
  EXPECT_EQ(readFile(path("GAMES.DSK")), disk.bytes());
  EXPECT_EQ(readFile(path("GAMES.dat")), Bytes(572, 'D'));
}

TEST_F(HostFaults, PrefixNamingAMissingDirectory) {
  DiskBuilder disk;
  disk.addFile("HELLO", kTypeText, DiskBuilder::textContents("HELLO\n"));
  disk.addFile("OTHER", kTypeText, DiskBuilder::textContents("OTHER\n"));
  write("GAMES.DSK", disk.bytes());
  BinaryRun result = run({"DISKIMAGE=GAMES.DSK", "NAMEPREFIX=nowhere/", "DUMPFILES"});
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output, "Unable to open file \"nowhere/HELLO\".\n" + listing(" T 002", "HELLO", "") +
                               "Unable to open file \"nowhere/OTHER\".\n" + listing(" T 002", "OTHER", ""));
  EXPECT_FALSE(fs::exists(path("nowhere")));
  // VERBOSE adds the system's reason.
  BinaryRun verbose = run({"DISKIMAGE=GAMES.DSK", "NAMEPREFIX=nowhere/", "DUMPFILES", "VERBOSE"});
  EXPECT_EQ(verbose.status, 20);
  EXPECT_NE(verbose.output.find("Unable to open file \"nowhere/HELLO\".\nThe system says: No such file or directory.\n"),
            std::string::npos)
      << verbose.output;
}

TEST_F(HostFaults, WrittenFilesLandUnderThePrefixDirectory) {
  DiskBuilder disk;
  disk.addFile("HELLO", kTypeText, DiskBuilder::textContents("HELLO\n"));
  write("GAMES.DSK", disk.bytes());
  fs::create_directory(path("out"));
  BinaryRun result = run({"DISKIMAGE=GAMES.DSK", "NAMEPREFIX=out/", "DUMPFILES", "CONVERTTEXT"});
  EXPECT_EQ(result.status, 0);
  const std::string expected = "HELLO\n\x1A\r\n T 002 HELLO                         \r\n";
  EXPECT_EQ(readFile(path("out/HELLO")), Bytes(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace brackwater::testing
