// The built program against a real file system that does not cooperate: a
// file-size limit that refuses bytes part-way, output names that lead back
// to the disk image, directories that are not there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/run_binary.h"

namespace brackwater::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// runBinary with a limit on the size of every file the program writes, as
// `ulimit -f` sets it. The program ignores SIGXFSZ, so a write past the
// limit fails instead of killing it.
BinaryRun runWithFileSizeLimit(const fs::path& directory, const std::vector<std::string>& arguments,
                               rlim_t limitBytes) {
  const std::string program = BRACKWATER_BINARY;
  const std::string workingDirectory = directory.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("no pipe");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("cannot fork");
  if (child == 0) {
    int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    const struct rlimit limit { limitBytes, limitBytes };
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  BinaryRun run;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost the child");
  }
  if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) run.status = 128 + WTERMSIG(waitStatus);
  return run;
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes pattern(std::size_t size, int seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(1 + (i * 3 + i / 253 + seed) % 250);
  return bytes;
}

std::string listing(std::string_view head, std::string_view name, std::string_view suffix) {
  std::string line(head);
  line += ' ';
  line += name;
  line.resize(head.size() + 1 + 30, ' ');
  line += suffix;
  return line + "\n";
}

class HostFaults : public ::testing::Test {
 protected:
  fs::path path(const std::string& name) const { return directory_.path() / name; }
  void write(const std::string& name, const Bytes& bytes) { writeFile(path(name), bytes); }
  BinaryRun run(const std::vector<std::string>& arguments) { return runBinary(directory_.path(), arguments); }
  BinaryRun runLimited(const std::vector<std::string>& arguments, rlim_t limit) {
    return runWithFileSizeLimit(directory_.path(), arguments, limit);
  }

 private:
  TemporaryDirectory directory_;
};

// A file that passes the limit fails the entry and the run, whether the
// output buffer meets the limit in the middle of the data or at the flush
// that closes the file; the file keeps what was stored.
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
    fs::remove(path("BIG"));
    BinaryRun result = runLimited({"DISKIMAGE=GAMES.DSK", "DUMPFILES", "DROPHEADER"}, c.limit);
    EXPECT_EQ(result.status, 20);
    EXPECT_EQ(result.output, listing(" T 002", "FIRST", "") + "Error while writing data to \"BIG\".\n");
    Bytes stored = readFile(path("BIG"));
    Bytes expected = pattern(c.dataLength, 1);
    expected.resize(c.limit);
    EXPECT_EQ(stored, expected);
    EXPECT_FALSE(fs::exists(path("LAST")));
  }
}

// The second picture passes the limit: it goes, and its name record with it.
TEST_F(HostFaults, FileSizeLimitTakesBackTheWholePicture) {
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(576, 1)));
  disk.addFile("SECOND", kTypeBinary, DiskBuilder::binaryContents(0x5000, pattern(576, 2)));
  write("GAMES.DSK", disk.bytes());
  BinaryRun result = runLimited({"DISKIMAGE=GAMES.DSK", "PRINTSHOP"}, 1000);
  EXPECT_EQ(result.status, 20);
  EXPECT_EQ(result.output,
            listing(" B 004", "FIRST", ",A$5000,L$240") + "Error while writing data to \"SECOND\".\n");
  EXPECT_EQ(readFile(path("GAMES.nam")),
            Bytes({'F', 'I', 'R', 'S', 'T', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  Bytes firstRecord = pattern(576, 1);
  firstRecord.resize(572);
  EXPECT_EQ(readFile(path("GAMES.dat")), firstRecord);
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
    EXPECT_EQ(result.status, 0);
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
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "Unable to open file \"nowhere/HELLO\".\n" + listing(" T 002", "HELLO", "") +
                               "Unable to open file \"nowhere/OTHER\".\n" + listing(" T 002", "OTHER", ""));
  EXPECT_FALSE(fs::exists(path("nowhere")));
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
