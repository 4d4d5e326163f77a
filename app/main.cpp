#include <fcntl.h>

#include <csignal>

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
  return brackwater::runProgram(argc, argv, console, files, &steps);
}
