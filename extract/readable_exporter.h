#pragma once

#include "extract/exporter.h"

namespace brackwater {

// EXPORT: every file in the form a person on a modern machine can use.
// Applesoft and Integer BASIC programs as their listings (NAME.bas), text
// as host text (NAME.txt; a random-access file as its records, zero bytes
// and holes left out), HIRES screens and Print Shop graphics as PNG
// (NAME.png), anything else as a plain copy under its own name. With HIRES
// or PRINTSHOP only those pictures are written.
class ReadableExporter final : public Exporter {
 public:
  void shapePlan(const FileEntry& facts, const OutputSettings& settings, WritePlan& plan) const override;
  bool write(Extraction& run, const FileEntry& facts, WritePlan& plan) const override;
};

}  // namespace brackwater
