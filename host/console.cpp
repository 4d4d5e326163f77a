#include "host/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brackwater {
namespace {

// Writes all of `size` bytes to standard output, retrying after signals.
// Errors of printing are not reported: there is nowhere left to report them.
void writeAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void StandardOutputConsole::write(std::string_view text) {
  if (text.size() > kBufferSize - used_) {
    flush();
    if (text.size() >= kBufferSize) {
      writeAll(descriptor_, text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void StandardOutputConsole::flush() {
  writeAll(descriptor_, buffer_, used_);
  used_ = 0;
}

}  // namespace brackwater
