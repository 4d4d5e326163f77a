#pragma once

#include "extract/exporter.h"

namespace brackwater {

// Printshop pictures come as 576 or 605 bytes after a 4-byte header, and
// both are stored as 572-byte picture records; the longer one has 33 bytes
// before its record.
inline constexpr std::int32_t kPrintshopShortPicture = 576;
inline constexpr std::int32_t kPrintshopLongPicture = 605;
inline constexpr std::int32_t kPrintshopLongPictureLead = 33;

// PRINTSHOP mode: files whose data after 4 bytes is 576 or 605 bytes long,
// a best guess from the length alone, go into the library pair with their
// name records; every other file is left out.
class PrintshopExporter final : public Exporter {
 public:
  void shapePlan(const FileEntry& facts, const OutputSettings& settings, WritePlan& plan) const override;
  bool write(Extraction& run, const FileEntry& facts, WritePlan& plan) const override;
};

// After the walk: the pair the run built takes the place of the old one (or
// the old one is deleted, if the run took no picture), unless a picture
// failed, when the old pair stays as it was. False when the pair the run
// built could not be placed (reported) or a picture had failed.
bool finishLibraryPair(Extraction& run);

}  // namespace brackwater
