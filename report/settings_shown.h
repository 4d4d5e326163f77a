#pragma once

#include <string_view>

namespace brackwater {

// What the renderers are told of the command line: the image's name, and
// the settings a verbose run's banner shows and the JSON document's output
// facts depend on. The texts are the settings' own, which outlive the run.
struct SettingsShown {
  std::string_view imageName;
  std::string_view namePrefix;
  bool dumpFiles = false;
  bool dropHeader = false;
  bool keepTail = false;
  bool convertText = false;
  bool textFilesOnly = false;
  bool noComment = false;
  bool verbose = false;
  bool keepTypes = false;
};

}  // namespace brackwater
