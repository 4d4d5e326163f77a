/*
 * Turns the four stored bytes of a ProDOS stamp into a DateTime. The first two bytes are a
 * little-endian date word holding the year, month and day; then come the minute and the hour. The
 * stamp is marked present when any byte is set, and possible when its fields lie in range.
 */
#include "fs/prodos/date_time.h"

namespace brackwater::prodos {

DateTime decodeDateTime(const std::uint8_t* bytes) {
  DateTime stamp;
  stamp.raw = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
              static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  // When all four bytes are zero, present stays false, every field stays 0 and possible keeps its
  // default of true.
  if (stamp.raw == 0) return stamp;
  stamp.present = true;
  // The date word keeps the year in bits 15-9, the month in bits 8-5 and the day in bits 4-0. For
  // example, 0x305D gives year 24, month 2 and day 29, which is 29-FEB-2024.
  const unsigned date = bytes[0] | (bytes[1] << 8);
  const unsigned year = date >> 9;
  stamp.year = static_cast<std::uint16_t>(year < 40 ? 2000 + year : 1900 + year);
  stamp.month = static_cast<std::uint8_t>((date >> 5) & 0x0F);
  stamp.day = static_cast<std::uint8_t>(date & 0x1F);
  stamp.minute = bytes[2];
  stamp.hour = bytes[3];
  // The day has only five bits, so only its lower bound needs checking. The month can come out as
  // 0 or 13-15. Day against month length and the year are not checked.
  stamp.possible = stamp.month >= 1 && stamp.month <= 12 && stamp.day >= 1 && stamp.minute <= 59 &&
                   stamp.hour <= 23;
  return stamp;
}

}  // namespace brackwater::prodos
