#pragma once

#include <string_view>

#include "image/disk_image.h"

namespace brackwater {

// What a disk holds when it is not a DOS volume that the program reads.
enum class ForeignVolume {
  None,               // a DOS VTOC, or nothing else recognisable: the VTOC check speaks
  NoStandardSectors,  // not one sector could be read: copy-protected, or no Apple II disk
  Prodos,             // a ProDOS volume directory in block 2
  Pascal,             // an Apple Pascal volume directory in block 2
};

// Looks at a volume from a container before the VTOC check: a disk with
// no readable sector or another system's volume gets one line of its own,
// not the VTOC check's complaints.
ForeignVolume recogniseForeignVolume(const DiskImage& image);

// "a ProDOS volume" and so on, to complete a sentence.
std::string_view describe(ForeignVolume volume);

}  // namespace brackwater
