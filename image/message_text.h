#pragma once

// Building the one-line refusals and notes about containers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace brackwater {

// The parts one after another. (Joining with operator+ on a string literal
// trips a false -Wrestrict warning in g++ 12.)
inline std::string joined(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (std::string_view part : parts) length += part.size();
  std::string text;
  text.reserve(length);
  for (std::string_view part : parts) text.append(part);
  return text;
}

// A file name in double quotes.
inline std::string quoted(std::string_view name) { return joined({"\"", name, "\""}); }

// 143360 as "143,360".
inline std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at > 0 && (digits.size() - at) % 3 == 0) text.push_back(',');
    text.push_back(digits[at]);
  }
  return text;
}

}  // namespace brackwater
