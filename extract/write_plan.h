#pragma once

#include <cstdint>

#include "common/bounded_text.h"
#include "common/console.h"
#include "common/run_settings.h"
#include "extract/listing_line.h"
#include "volume/disk_image.h"
#include "volume/track_sector_map.h"

namespace brackwater {

// A name prefix of up to 255 characters, a file name of up to 30 and ".HIRES".
using OutputName = BoundedText<255 + 30 + 6>;

// What the writer is to produce for one file.
struct WritePlan {
  OutputName outputName;         // host path of the output file
  std::int32_t writeLength = 0;  // bytes to write; 0 or less writes nothing
  bool skipHeader = false;       // leave out bytes 0-3 of the first sector
};

// Works out the file's true length from its type (binary and BASIC headers,
// the first zero byte of a text file), then what to write under KEEPTAIL and
// DROPHEADER. Fails when the text scan meets a sector off the disk.
bool computeWritePlan(std::uint8_t typeByte, const HeaderWords& words, const TrackSectorMap& map,
                      const DiskImage& image, Console& console, const RunSettings& settings,
                      WritePlan& plan);

}  // namespace brackwater
