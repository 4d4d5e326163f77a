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
  // Sends out what is held, if anything is.
  virtual void flush() {}
  // Sends out what is held and closes; false when any text written so far
  // did not reach its destination (`lostReason` then says why).
  virtual bool finish() { return true; }
  virtual std::string_view lostReason() const { return {}; }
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
  void flush() override;
  bool finish() override;
  std::string_view lostReason() const override;
  // Marks the text as lost from the start: the descriptor was not open when
  // the program began (it now holds a stand-in, so no file takes it).
  void loseFromStart();

 private:
  void writeAll(const char* data, std::size_t size);

  static constexpr std::size_t kBufferSize = 16384;
  int descriptor_;
  int lostError_ = 0;  // the host's error when text was lost, else 0
  char buffer_[kBufferSize];
  std::size_t used_ = 0;
};

// Prints nothing; for runs whose output nobody reads.
class DiscardingConsole final : public Console {
 public:
  void write(std::string_view) override {}
};

}  // namespace brackwater
