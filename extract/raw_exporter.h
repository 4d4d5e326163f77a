#pragma once

#include "extract/exporter.h"
#include "report/listing_line.h"

namespace brackwater {

// Plain copies, as DUMPFILES writes them: the file's sectors in map order
// straight from the image (zeros for holes and past the map), the header
// skipped under DROPHEADER, cut at the planned length, text converted under
// CONVERTTEXT; then the comment trailer unless NOCOMMENT. An output that
// cannot be opened is reported and is no failure; a sector off the disk or
// bytes the host refuses are.
class RawExporter : public Exporter {
 public:
  void shapePlan(const FileFacts&, const RunSettings&, WritePlan&) const override {}
  bool write(Extraction& run, const FileFacts& facts, WritePlan& plan) const override;
};

// The write loop shared by the exporters that copy bytes: one chunk per map
// position until the planned length is written. Fails after reporting when a
// sector cannot be reached or the stream refuses bytes.
bool writeChunks(Extraction& run, const FileFacts& facts, WritePlan& plan, OutputFile& out);

// Flushes and closes the output stream; bytes that never reached the file
// are a write failure like any other.
bool finishOutput(Extraction& run, const OutputName& outputName);

// Appends 0x1A, CR LF, the listing line and CR LF to the finished file.
// A trailer that cannot be stored is left out without a word.
void appendCommentTrailer(Extraction& run, const OutputName& outputName, const ListingLine& listingLine);

}  // namespace brackwater
