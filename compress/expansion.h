#pragma once

// What expanding one compressed stream of known expanded length gives:
// exactly that many bytes, or why not.

#include <cstdint>
#include <string>
#include <vector>

namespace brackwater {

struct Expansion {
  enum class Outcome : std::uint8_t {
    Expanded,       // `bytes` holds exactly the length asked for
    ChecksumWrong,  // the stream expanded but its own check failed; `bytes` must not be trusted
    Damaged,        // the stream cannot be expanded; `problem` says why
  };
  Outcome outcome = Outcome::Damaged;
  std::vector<std::uint8_t> bytes;
  std::string problem;  // lower case, no full stop

  bool expanded() const { return outcome == Outcome::Expanded; }
};

inline Expansion expansionDamaged(std::string problem) {
  Expansion result;
  result.outcome = Expansion::Outcome::Damaged;
  result.problem = std::move(problem);
  return result;
}

}  // namespace brackwater
