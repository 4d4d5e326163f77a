#pragma once

#include "common/console.h"
#include "common/file_system.h"

namespace brackwater {

enum ExitStatus : int {
  kExitSuccess = 0,       // the volume run succeeded
  kExitUsage = 10,        // no option, no image name, or input refused
  kExitVolumeFailed = 20  // the volume run failed
};

// One whole run of the program: `arguments` as the host passes them, the
// first being the program's own path. Prints through `console`, reaches
// files through `files`, and returns the exit status.
int runProgram(int argumentCount, const char* const* arguments, Console& console, FileSystem& files);

}  // namespace brackwater
