#pragma once

#include "extract/exporter.h"
#include "extract/output_file.h"
#include "report/dos_listing_line.h"
#include "report/prodos_catalog_text.h"

namespace brackwater {

// Plain copies, as DUMPFILES writes them: the file's sectors in map order
// straight from the image (zeros for holes and past the map), the header
// skipped under DROPHEADER, cut at the planned length, text converted under
// CONVERTTEXT; then the comment trailer unless NOCOMMENT. An output that
// cannot be opened is reported and the walk goes on (the run fails at its
// end); a sector off the disk or bytes the host refuses end the run.
class RawExporter : public Exporter {
 public:
  void shapePlan(const FileEntry&, const OutputSettings&, WritePlan&) const override {}
  bool write(Extraction& run, const FileEntry& facts, WritePlan& plan) const override;
};

// The write loop shared by the exporters that copy bytes: one chunk per map
// position until the planned length is written. Fails after reporting when a
// sector cannot be reached or the stream refuses bytes.
bool writeChunks(Extraction& run, const FileEntry& facts, WritePlan& plan, OutputFile& out);

// Writes 0x1A, CR LF, the listing line and CR LF after the file's data. A
// trailer the host refuses fails the file like its data would.
bool writeCommentTrailer(Extraction& run, const OutputName& outputName, std::string_view listingLine,
                         OutputFile& out);
// The same with the file's own catalog line.
bool writeCommentTrailer(Extraction& run, const OutputName& outputName, const FileEntry& facts, OutputFile& out);

}  // namespace brackwater
