#include <csignal>

#include "app/run_driver.h"
#include "host/console.h"
#include "host/posix_file_system.h"

int main(int argc, char** argv) {
  // A file-size limit then shows up as a failed write, reported like any other.
  std::signal(SIGXFSZ, SIG_IGN);
  brackwater::StandardOutputConsole console;
  brackwater::StandardOutputConsole steps(2);  // standard error, for JSON runs
  brackwater::PosixFileSystem files;
  return brackwater::runProgram(argc, argv, console, files, &steps);
}
