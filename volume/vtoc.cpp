#include "volume/vtoc.h"

#include "common/bounded_text.h"

namespace brackwater {
namespace {

// Reports a VTOC field that does not hold the value a DOS 3.3 disk needs.
bool fieldIsAsNeeded(Console& console, std::string_view field, unsigned value, unsigned needed) {
  if (value == needed) return true;
  Message message;
  message << "The VTOC claims " << Decimal{value} << ' ' << field << ", it needs to be "
          << Decimal{needed} << ".\n";
  console.write(message.view());
  return false;
}

}  // namespace

bool checkVolume(const DiskImage& image, Console& console, bool verbose) {
  Vtoc vtoc(image.sectorAt(Vtoc::kLocation));
  bool good = true;
  if (vtoc.dosRelease() != 3 && vtoc.dosRelease() != 4) {
    Message message;
    message << "DOS version " << Decimal{vtoc.dosRelease()} << " isn't 3 or 4.\n";
    console.write(message.view());
    good = false;
  }
  if (verbose) {
    Message message;
    message << "Disk volume #" << Decimal{vtoc.volumeNumber()} << ".\n";
    console.write(message.view());
  }
  good &= fieldIsAsNeeded(console, "tracks per disk", vtoc.tracksPerDisk(), 35);
  good &= fieldIsAsNeeded(console, "sectors per track", vtoc.sectorsPerTrack(), 16);
  good &= fieldIsAsNeeded(console, "bytes per sector", vtoc.bytesPerSector(), 256);
  if (!good) console.write("This doesn't appear to be an Apple DOS 3.3 format disk.\n");
  return good;
}

}  // namespace brackwater
