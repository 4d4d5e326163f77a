#pragma once

#include <cstdint>

#include "common/run_settings.h"
#include "extract/write_plan.h"

namespace brackwater {

// A HIRES picture: 8,192 bytes of screen memory after the binary header.
inline constexpr std::int32_t kHiresPictureLength = 8192;
// Printshop pictures come as 576 or 605 bytes after the binary header, and
// both are stored as 572-byte picture records.
inline constexpr std::int32_t kPrintshopShortPicture = 576;
inline constexpr std::int32_t kPrintshopLongPicture = 605;
inline constexpr std::int32_t kPrintshopLongPictureLead = 33;  // bytes before its record

// Picks the files the picture modes want, a best guess from type and length:
// in HIRES mode binary files of exactly 8,192 bytes (named with ".HIRES"),
// in PRINTSHOP mode files whose data after 4 bytes is 576 or 605 bytes long.
// Every other file gets a write length of 0, so it is not written.
void applyPictureFilters(WritePlan& plan, std::uint8_t typeByte, const RunSettings& settings);

}  // namespace brackwater
