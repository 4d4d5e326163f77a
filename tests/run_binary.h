#pragma once

// Helpers for the end-to-end tests, which run the built brackwater executable
// (BRACKWATER_BINARY) as a user would and look at everything it prints.
//
//   TemporaryDirectory directory;                      // fresh, removed at the end
//   writeFile(directory.path() / "GAMES.DSK", bytes);  // a fixture on the host
//   BinaryRun run = runBinary(directory.path(), {"DISKIMAGE=GAMES.DSK"});
//   EXPECT_EQ(run.output, "...");
//   EXPECT_EQ(run.status, 0);
//
// Everything is defined here, inline, so any test file can include it.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace brackwater::testing {

// What one run of the program left behind.
struct BinaryRun {
  std::string output;  // the whole of standard output
  int status = -1;     // the exit status; 128 + the signal if a signal ended it
};

// Runs BRACKWATER_BINARY with `arguments` (the program's own path is put in
// front of them) in the working directory `directory`. Standard input is
// /dev/null; standard error is left alone, so a sanitizer's report reaches
// the test log. With `fileSizeLimit`, no file the program writes may grow past
// that many bytes, as `ulimit -f` sets it; the program ignores SIGXFSZ, so a
// write past the limit fails instead of killing it. Throws std::runtime_error
// if the program cannot be started.
inline BinaryRun runBinary(const std::filesystem::path& directory, const std::vector<std::string>& arguments,
                           std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  const std::string program = BRACKWATER_BINARY;
  const std::string workingDirectory = directory.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("runBinary: no pipe");
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("runBinary: cannot fork");
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    int nothing = ::open("/dev/null", O_RDONLY);
    if (nothing >= 0) ::dup2(nothing, STDIN_FILENO);
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (fileSizeLimit) {
      const struct rlimit limit { *fileSizeLimit, *fileSizeLimit };
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (::chdir(workingDirectory.c_str()) != 0) ::_exit(126);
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
    if (errno != EINTR) throw std::runtime_error("runBinary: lost the child");
  }
  if (WIFEXITED(waitStatus)) run.status = WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) run.status = 128 + WTERMSIG(waitStatus);
  return run;
}

// A fresh directory under the host's temporary directory, removed with
// everything in it when the object goes away.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brackwater-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TemporaryDirectory: mkdtemp failed");
    path_ = pattern;
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to a host file, replacing it. Throws if that fails.
inline void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("writeFile: cannot write " + path.string());
}

}  // namespace brackwater::testing
