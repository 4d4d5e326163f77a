#include "host/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brackwater {

// Writes all of `size` bytes, retrying after signals. Text that cannot be
// written is dropped, and the first reason kept for `finish` to report.
void StandardOutputConsole::writeAll(const char* data, std::size_t size) {
  while (size > 0 && lostError_ == 0) {
    ssize_t written = ::write(descriptor_, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      lostError_ = written < 0 ? errno : EIO;
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void StandardOutputConsole::write(std::string_view text) {
  if (text.size() > kBufferSize - used_) {
    flush();
    if (text.size() >= kBufferSize) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void StandardOutputConsole::flush() {
  writeAll(buffer_, used_);
  used_ = 0;
}

bool StandardOutputConsole::finish() {
  flush();
  if (descriptor_ >= 0) {
    // A file system may report a failed write only when the file is closed.
    if (::close(descriptor_) != 0 && lostError_ == 0 && errno != EINTR) lostError_ = errno;
    descriptor_ = -1;
  }
  return lostError_ == 0;
}

void StandardOutputConsole::loseFromStart() { lostError_ = EBADF; }

std::string_view StandardOutputConsole::lostReason() const {
  return lostError_ == 0 ? std::string_view() : std::string_view(std::strerror(lostError_));
}

}  // namespace brackwater
