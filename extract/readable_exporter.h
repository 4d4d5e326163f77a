#pragma once

#include "extract/exporter.h"

namespace brackwater {

// EXPORT: every file in the form a person on a modern machine can use.
// Applesoft and Integer BASIC programs as their listings (NAME.bas), text
// as host text (NAME.txt; a random-access file as its records, zero bytes
// and holes left out), HIRES screens, Print Shop graphics, super hi-res
// pictures ($C1/$0000, $C0/$0001, $C0/$0002 where entries carry ProDOS
// types) and double hi-res screens (16,384 bytes at $2000) as PNG
// (NAME.png), anything else as a plain copy under its own name. With HIRES
// or PRINTSHOP only those pictures are written.
class ReadableExporter final : public Exporter {
 public:
  void shapePlan(const FileEntry& facts, const OutputSettings& settings, WritePlan& plan) const override;
  bool write(Extraction& run, const FileEntry& facts, WritePlan& plan) const override;
};

}  // namespace brackwater
