#pragma once

#include <string_view>

#include "image/disk_image.h"

namespace brackwater {

// What a disk holds when it is not a DOS volume that the program reads.
enum class ForeignVolume {
  None,               // a DOS VTOC, or nothing else recognisable: the VTOC check speaks
  NoStandardSectors,  // not one sector could be read: copy-protected, or no Apple II disk
  Prodos,             // block 2 begins like a ProDOS volume directory, whose header does not hold
  Pascal,             // an Apple Pascal volume directory in block 2
  Blank,              // every byte of the disk the same
  NoFileSystem,       // none of the above: a boot-only or copy-protected disk, or a damaged one
};

// Looks at a volume from a container before the VTOC check: a disk with
// no readable sector or another system's volume gets one line of its own,
// not the VTOC check's complaints.
ForeignVolume recogniseForeignVolume(const DiskImage& image);

// What a 143,360-byte dump holds after its VTOC failed the check: ProDOS
// and Pascal directories are looked for in either sector order; None
// when the VTOC has a DOS volume's geometry or the catalog chain it starts
// holds a sound entry, so that the VTOC's own faults tell what is wrong.
ForeignVolume recogniseDumpContents(const DiskImage& image);

// "a ProDOS volume" and so on, to complete a sentence.
std::string_view describe(ForeignVolume volume);

}  // namespace brackwater
