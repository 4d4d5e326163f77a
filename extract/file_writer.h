#pragma once

#include <cstdint>

#include "extract/extraction.h"
#include "extract/library_pair.h"
#include "extract/listing_line.h"
#include "extract/write_plan.h"
#include "volume/catalog_entry.h"

namespace brackwater {

// Writes one file as its plan says, when the run writes it at all: its
// sectors in map order straight from the image (zeros for holes and past the
// map), the header skipped, cut at the planned length, text converted under
// CONVERTTEXT; then the comment trailer. In PRINTSHOP mode the picture goes
// into the library pair instead. An output that cannot be opened is reported
// and is no failure; a sector off the disk or bytes the host refuses are.
bool writeOutputFile(Extraction& run, WritePlan& plan, std::uint8_t typeByte, const FileName& fixedName,
                     const ListingLine& listingLine, const NameRecord& nameRecord);

// Appends 0x1A, CR LF, the listing line and CR LF to the finished file.
// A trailer that cannot be stored is left out without a word.
void appendCommentTrailer(Extraction& run, const OutputName& outputName, const ListingLine& listingLine);

}  // namespace brackwater
