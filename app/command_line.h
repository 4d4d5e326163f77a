#pragma once

#include <span>

#include "report/run_events.h"
#include "app/run_settings.h"

namespace brackwater {

// Limits of the command line: an option holds at most 259 characters, the
// value after its '=' and every path the program derives at most 255.
inline constexpr std::size_t kMaxOptionLength = 259;
inline constexpr std::size_t kMaxPathLength = 255;

enum class ParseOutcome {
  Ready,        // settings filled, presets applied
  NoImageName,  // no disk image named
  TooLong,      // an option, a value or a derived name passes its limit
};

// Whether `word` is one of the keywords, or a keyword with its value.
bool isKeyword(std::string_view word);

// Reads the options (the arguments after the program's own path) into
// `settings`: exact, case-sensitive keywords, the last DISKIMAGE and
// NAMEPREFIX winning, unknown options ignored. Applies the PRINTSHOP and
// HIRES presets and hands the settings to the run's events. Over-long
// input is refused whole, never cut: a cut name would name another file.
ParseOutcome parseCommandLine(std::span<const char* const> options, RunEvents& events, RunSettings& settings);

}  // namespace brackwater
