/*
 * Keeps every write to this console in one string, so a test can compare all a run printed; clear
 * empties it.
 */
#pragma once

#include <string>
#include <string_view>

#include "host/console.h"

namespace brackwater {

// Keeps everything printed, for tests.
class CapturingConsole final : public Console {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace brackwater
