#pragma once

// ProDOS dates and times: a date word (year, month, day), a minute, an hour.

#include <cstdint>

namespace brackwater::prodos {

struct DateTime {
  bool present = false;  // all four bytes zero means no date
  bool possible = true;  // month 1-12, day 1-31, hour 0-23, minute 0-59
  std::uint16_t year = 0;  // full year: 0-39 are 2000-2039, 40-99 1940-1999, 100-127 1900 + value
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint32_t raw = 0;  // the four bytes, little-endian

  bool operator==(const DateTime&) const = default;
};

DateTime decodeDateTime(const std::uint8_t* fourBytes);

}  // namespace brackwater::prodos
