#pragma once

#include "extract/raw_exporter.h"

namespace brackwater {

// A HIRES picture: 8,192 bytes of screen memory after the binary header.
inline constexpr std::int32_t kHiresPictureLength = 8192;

// HIRES mode: binary files of exactly 8,192 data bytes, a best guess from
// type and length, copied as "NAME.HIRES"; every other file is left out.
class HiresExporter final : public RawExporter {
 public:
  void shapePlan(const FileEntry& facts, const OutputSettings& settings, WritePlan& plan) const override;
};

}  // namespace brackwater
