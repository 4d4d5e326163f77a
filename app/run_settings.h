#pragma once

#include "extract/output_settings.h"
#include "report/settings_shown.h"

namespace brackwater {

// Everything the command line says. Written once by the command-line parser,
// read-only for the rest of the run; each layer is handed only its part:
// the exporters the output settings, the renderers what they show.
struct RunSettings : OutputSettings {
  bool verbose = false;  // VERBOSE: debug and status messages
  bool check = false;    // CHECK: a health report of the volume after the listing
  bool json = false;     // JSON: the run as one JSON document on standard output

  SettingsShown shown() const {
    return {imageName, namePrefix, dumpFiles, dropHeader, keepTail, convertText, textFilesOnly, noComment,
            verbose,   keepTypes};
  }
};

}  // namespace brackwater
