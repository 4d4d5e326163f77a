#pragma once

#include "extract/extraction.h"
#include "extract/write_plan.h"
#include "fs/file_entry.h"

namespace brackwater {

// One way of writing a file out. The run asks its exporter about every file
// whose facts are known: the exporter shapes the plain copy's plan for the
// file (a length of 0 or less means it does not take the file) and then
// writes what it took.
class Exporter {
 public:
  virtual ~Exporter() = default;
  virtual void shapePlan(const FileEntry& facts, const OutputSettings& settings, WritePlan& plan) const = 0;
  // Writes the planned output; false when the run must end.
  virtual bool write(Extraction& run, const FileEntry& facts, WritePlan& plan) const = 0;
};

// The exporter the settings ask for: the Printshop library pair, HIRES
// pictures, or plain copies.
const Exporter& exporterFor(const OutputSettings& settings);

// The checks that the run writes a planned file at all and that it is not
// the disk image, then the exporter's write. False when the run must end.
bool exportPlanned(Extraction& run, const Exporter& exporter, const FileEntry& facts, WritePlan& plan);

// An output the host would not create: reported, with the host's reason
// under VERBOSE, and counted against the run.
void reportUnopenedOutput(Extraction& run, const OutputName& outputName);

// Everything done for one file whose facts are known: the plan, the checks
// that the run writes it at all and that it is not the disk image, then the
// exporter's write. False when the run must end.
// `nameSuffix` follows the host name (before any extension the exporter adds).
bool exportFile(Extraction& run, const FileEntry& facts, std::string_view nameSuffix = {});

// A recovered deleted file is written as NAME:deleted. No live file's output
// name has a ':' (the host name turns it into '_'), so none can meet it.
inline constexpr std::string_view kDeletedFileSuffix = ":deleted";

// An extended file's resource fork is written beside its data fork as NAME#rsrc.
inline constexpr std::string_view kResourceForkSuffix = "#rsrc";

}  // namespace brackwater
