#pragma once

#include <cstddef>
#include <string_view>

namespace brackwater {

// The one way the program prints: every listing line and message goes through
// a Console, so tests can capture the whole output in-process.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
};

// Standard output (or another descriptor: standard error) through a fixed
// buffer, written out when it fills, on flush() and when the console goes
// away.
class StandardOutputConsole final : public Console {
 public:
  explicit StandardOutputConsole(int descriptor = 1) : descriptor_(descriptor) {}
  StandardOutputConsole(const StandardOutputConsole&) = delete;
  StandardOutputConsole& operator=(const StandardOutputConsole&) = delete;
  ~StandardOutputConsole() override { flush(); }

  void write(std::string_view text) override;
  void flush();

 private:
  static constexpr std::size_t kBufferSize = 16384;
  int descriptor_;
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
};

// Prints nothing; for runs whose output nobody reads.
class DiscardingConsole final : public Console {
 public:
  void write(std::string_view) override {}
};

}  // namespace brackwater
