#pragma once

#include "host/console.h"
#include "host/file_system.h"
#include "extract/extraction.h"
#include "fs/volume.h"

namespace brackwater {

enum ExitStatus : int {
  kExitSuccess = 0,       // the volume run succeeded
  kExitUsage = 10,        // no option, no image name, or input refused
  kExitVolumeFailed = 20  // the volume run failed
};

// One entry of the volume: its facts, its output, and last its listing
// line. Deleted and unused entries are passed over, and so is a file that
// holds no data at all. False when the run must end.
bool processEntry(Extraction& run, VolumeEntry& entry);
bool processDeletedEntry(Extraction& run, VolumeEntry& entry);

// One whole run of the program: `arguments` as the host passes them, the
// first being the program's own path. Prints through `console`, reaches
// files through `files`, and returns the exit status. With JSON the document
// goes to `console` and the verbose steps to `steps` (none if null).
int runProgram(int argumentCount, const char* const* arguments, Console& console, FileSystem& files,
               Console* steps = nullptr);

}  // namespace brackwater
