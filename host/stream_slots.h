#pragma once

#include <memory>

#include "host/file_system.h"

namespace brackwater {

// The streams open at any moment of a run. A step that opens a stream puts
// it here and takes it out when it closes it; a step that fails leaves it,
// and the run closes whatever is left when it ends.
struct StreamSlots {
  std::unique_ptr<InputFile> imageStream;    // the disk image, while it is read
  std::unique_ptr<OutputFile> outputStream;  // the output file being written

  // Closes whatever is still open: the image first, then the output.
  void closeOpenFiles() {
    imageStream.reset();
    outputStream.reset();
  }
};

}  // namespace brackwater
