#include <fcntl.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/run_driver.h"
#include "host/console.h"
#include "host/posix_file_system.h"

namespace {

// A standard descriptor that is not open would be handed to the next file
// opened, and the listing written into it: hold it with /dev/null instead.
// True when it was open.
bool holdStandardDescriptor(int descriptor) {
  if (::fcntl(descriptor, F_GETFD) != -1) return true;
  int stand = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  if (stand >= 0 && stand != descriptor) {
    ::dup2(stand, descriptor);
    ::close(stand);
  }
  return false;
}

// The image a command reads from standard input, whole; a little more than
// the largest container, so that one too large is still refused by size.
bool readStandardInput(std::vector<std::uint8_t>& bytes, std::string& reason) {
  constexpr std::size_t kLimit = static_cast<std::size_t>(brackwater::kLargestContainer) + 1;
  bytes.clear();
  std::uint8_t buffer[65536];
  while (bytes.size() < kLimit) {
    ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  holdStandardDescriptor(0);
  bool outputOpen = holdStandardDescriptor(1);
  holdStandardDescriptor(2);
  // A file-size limit then shows up as a failed write, reported like any other.
  std::signal(SIGXFSZ, SIG_IGN);
  brackwater::removeTemporariesOnInterrupt();
  brackwater::StandardOutputConsole console;
  if (!outputOpen) console.loseFromStart();
  brackwater::StandardOutputConsole steps(2);  // standard error, for JSON runs
  brackwater::PosixFileSystem files;
  brackwater::CommandExtras extras;
  extras.makeFiles = [] { return std::make_unique<brackwater::PosixFileSystem>(); };
  extras.cores = 0;  // counted when a command needs it
  extras.readStandardInput = readStandardInput;
  return brackwater::runProgram(argc, argv, console, files, &steps, &extras);
}
