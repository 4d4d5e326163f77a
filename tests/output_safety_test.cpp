// The built program where the host works against it: standard output that
// cannot take the listing, signals that end a run while a file is written,
// and two runs that build the same library pair at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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

enum class StandardOutput { DevNull, DevFull, Closed };

// Starts BRACKWATER_BINARY in `directory` with standard output as asked and
// standard error into `errorPipe` (if not negative), at lowered priority when
// `nice`. Returns the child's id.
pid_t startBinary(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                  StandardOutput output, int errorPipe = -1, bool nice = false) {
  // The strings are built before fork, and argv points into `program` and `arguments`, so the
  // pointers stay valid in the child until execv replaces it.
  const std::string program = BRACKWATER_BINARY;
  const std::string workingDirectory = directory.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // fork gives the parent the child's id, which it returns at once, and gives the child 0, so only
  // the child runs the setup below.
  pid_t child = ::fork();
  if (child != 0) return child;
  // Standard input comes from /dev/null so the program never waits on the test's terminal.
  int nothing = ::open("/dev/null", O_RDONLY);
  if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
  // Closed leaves descriptor 1 unused, so every write the program makes to standard output fails
  // with a bad-descriptor error.
  if (output == StandardOutput::Closed) {
    ::close(STDOUT_FILENO);
  } else {
    int out = ::open(output == StandardOutput::DevFull ? "/dev/full" : "/dev/null", O_WRONLY);
    // The child exits with 126 when setup fails before exec and 127 when exec fails; no case here
    // expects either status.
    if (out < 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
  }
  if (errorPipe >= 0) ::dup2(errorPipe, STDERR_FILENO);
  // nice(19) lowers the child's priority as far as it goes, so a signal sent by the parent is more
  // likely to land while the program is still writing.
  if (nice && ::nice(19) == -1 && errno != 0) ::_exit(126);
  // The child runs in the test's directory so the relative DISKIMAGE names and the files the
  // program writes resolve there.
  if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Waits for the child, retrying when interrupted, and reports in shell form: the exit status, 128
// plus the signal number when a signal ended it (SIGTERM, 15, gives 143), or -1 when waiting
// failed.
int waitFor(pid_t child) {
  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

// The status as waitFor reports it, and all that the child wrote to standard error.
struct LostOutputRun {
  int status;
  std::string errors;  // standard error
};

LostOutputRun runWithOutput(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                            StandardOutput output) {
  // The write end becomes the child's standard error; the parent closes its copy after the start,
  // so the read loop sees end of file once the child exits.
  int errorEnds[2];
  EXPECT_EQ(::pipe(errorEnds), 0);
  pid_t child = startBinary(directory, arguments, output, errorEnds[1]);
  ::close(errorEnds[1]);
  LostOutputRun run{};
  char buffer[512];
  // Standard error is drained before waiting, so the child cannot block on a full pipe; EINTR
  // retries, and any other read error keeps what was gathered.
  for (ssize_t got; (got = ::read(errorEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.errors.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(errorEnds[0]);
  run.status = waitFor(child);
  return run;
}

// A file that does not exist reads as an empty vector, so a comparison fails instead of throwing.
Bytes readHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names beginning ".brackwater-" are the program's temporaries; rfind at position 0 tests only the
// prefix.
std::vector<std::string> temporariesIn(const std::filesystem::path& directory) {
  std::vector<std::string> found;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    std::string name = item.path().filename().string();
    if (name.rfind(".brackwater-", 0) == 0) found.push_back(name);
  }
  return found;
}

TEST(LostStandardOutput, FailsTheRunWithOneLineOnStandardError) {
  TemporaryDirectory directory;
  DiskBuilder disk;
  disk.addFile("NOTE", kTypeText, DiskBuilder::textContents("HELLO\n"));
  writeFile(directory.path() / "D.DSK", disk.bytes());
  struct Case {
    std::vector<std::string> arguments;
    StandardOutput output;
    std::string errors;
  };
  // The message ends with the system's text for the failed write: /dev/full gives no space, a
  // closed descriptor a bad one. Either failure ends the run with 20.
  const std::string full = "Error while writing to standard output: No space left on device.\n";
  const std::string closed = "Error while writing to standard output: Bad file descriptor.\n";
  const Case cases[] = {
      {{"DISKIMAGE=D.DSK"}, StandardOutput::DevFull, full},
      {{"DISKIMAGE=D.DSK", "JSON"}, StandardOutput::DevFull, full},
      {{"--version"}, StandardOutput::DevFull, full},
      {{"DISKIMAGE=D.DSK"}, StandardOutput::Closed, closed},
      {{"DISKIMAGE=D.DSK", "JSON"}, StandardOutput::Closed, closed},
      // The files are still written, and whole: no listing text goes into one.
      {{"DISKIMAGE=D.DSK", "DUMPFILES", "NOCOMMENT"}, StandardOutput::Closed, closed},
      {{"DISKIMAGE=D.DSK", "DUMPFILES", "NOCOMMENT"}, StandardOutput::DevNull, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + std::to_string(static_cast<int>(c.output)));
    // NOTE is removed before each case, so the DUMPFILES check reads a file this run wrote, not
    // one left by an earlier case.
    std::filesystem::remove(directory.path() / "NOTE");
    LostOutputRun run = runWithOutput(directory.path(), c.arguments, c.output);
    EXPECT_EQ(run.status, c.errors.empty() ? 0 : 20);
    EXPECT_EQ(run.errors, c.errors);
    if (c.arguments.size() > 1 && c.arguments[1] == "DUMPFILES") {
      // NOTE holds the six stored bytes of the text and nothing else, whether or not standard
      // output could take the listing.
      EXPECT_EQ(readHostFile(directory.path() / "NOTE"), Bytes({0xC8, 0xC5, 0xCC, 0xCC, 0xCF, 0x8D}));
    }
  }
}

// Two PRINTSHOP runs of one image at once leave the pair of one run, never
// the pictures of both.
TEST(LibraryPairOnTheHost, ConcurrentRunsLeaveTheSinglePair) {
  TemporaryDirectory directory;
  DiskBuilder disk;
  disk.addFile("APPLE", kTypeBinary, DiskBuilder::binaryContents(0x5000, brackwater::testing::pattern(576, 1)));
  disk.addFile("PEAR", kTypeBinary, DiskBuilder::binaryContents(0x5000, brackwater::testing::pattern(605, 2)));
  writeFile(directory.path() / "GAMES.DSK", disk.bytes());
  const std::vector<std::string> arguments{"DISKIMAGE=GAMES.DSK", "PRINTSHOP"};
  ASSERT_EQ(runBinary(directory.path(), arguments).status, 0);
  const Bytes names = readHostFile(directory.path() / "GAMES.nam");
  const Bytes data = readHostFile(directory.path() / "GAMES.dat");
  // The first run's pair is the reference: a 32-byte name file and a data file of two 572-byte
  // entries.
  ASSERT_EQ(names.size(), 32u);
  ASSERT_EQ(data.size(), 2u * 572u);
  // Each round starts two runs at once; afterwards both files must equal the reference and no
  // temporary may remain, so neither run's output is mixed into the other's.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    pid_t first = startBinary(directory.path(), arguments, StandardOutput::DevNull);
    pid_t second = startBinary(directory.path(), arguments, StandardOutput::DevNull);
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);
    EXPECT_EQ(readHostFile(directory.path() / "GAMES.nam"), names);
    EXPECT_EQ(readHostFile(directory.path() / "GAMES.dat"), data);
    EXPECT_EQ(temporariesIn(directory.path()), std::vector<std::string>{});
  }
}

// A signal that ends a run while a file is being written takes the
// temporary with it, leaves the old file as it was, and ends the process as
// that signal does. The signal is sent as soon as the temporary appears; a
// run that finished first is tried again.
TEST(InterruptedRun, LeavesNoTemporaryAndTheOldFileIntact) {
  TemporaryDirectory directory;
  DiskBuilder disk;
  std::string text;
  while (text.size() < 100000) text += "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\n";
  disk.addFile("BIG", kTypeText, DiskBuilder::textContents(text));
  writeFile(directory.path() / "D.DSK", disk.bytes());
  const Bytes old{'O', 'L', 'D'};
  const std::vector<std::string> arguments{"DISKIMAGE=D.DSK", "DUMPFILES", "KEEPTAIL"};
  // A clean run first gives the whole BIG that a run finishing before the signal must leave.
  ASSERT_EQ(runBinary(directory.path(), arguments).status, 0);
  const Bytes whole = readHostFile(directory.path() / "BIG");
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(signalNumber));
    int interruptedWhileWriting = 0;
    for (int attempt = 0; attempt < 200 && interruptedWhileWriting == 0; ++attempt) {
      // BIG is reset to "OLD" on each attempt, so an interrupted run can be told from one that
      // replaced the file.
      writeFile(directory.path() / "BIG", old);
      int watch = ::inotify_init1(IN_CLOEXEC);
      ASSERT_GE(watch, 0);
      // The watch is set before the child starts, so the temporary's creation event cannot come
      // too early to be seen.
      ASSERT_GE(::inotify_add_watch(watch, directory.path().c_str(), IN_CREATE), 0);
      pid_t child = startBinary(directory.path(), arguments, StandardOutput::DevNull, -1, true);
      alignas(inotify_event) char events[4096];
      bool sent = false;
      while (!sent) {
        ssize_t got = ::read(watch, events, sizeof events);
        if (got <= 0) break;
        // Each event is a fixed header followed by `len` bytes of name, so the next event starts
        // sizeof(inotify_event) + len further on.
        for (char* at = events; at < events + got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(at);
          if (event->len > 0 && std::strncmp(event->name, ".brackwater-", 12) == 0) {
            ::kill(child, signalNumber);
            sent = true;
            break;
          }
          at += sizeof(inotify_event) + event->len;
        }
      }
      ::close(watch);
      int status = waitFor(child);
      EXPECT_EQ(temporariesIn(directory.path()), std::vector<std::string>{});
      Bytes now = readHostFile(directory.path() / "BIG");
      // An attempt counts only when the signal ended the process and BIG is still "OLD"; each
      // signal gets up to 200 attempts and stops at the first that counts.
      if (status == 128 + signalNumber && now == old) ++interruptedWhileWriting;
      // A run that finished before the signal must have replaced BIG with the whole file, never
      // part of it.
      if (now != old) {
        EXPECT_EQ(now, whole);
      }
    }
    EXPECT_GT(interruptedWhileWriting, 0);
  }
}

}  // namespace
}  // namespace brackwater::testing
