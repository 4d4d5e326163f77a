#pragma once

// Disks for the tests of the JSON document, built with the disk builder:
// shared by the in-process tests (report/json_renderer_test.cpp) and the
// disks that tests/check_json.py reads back (make_json_disks).
//
// Everything is defined here, inline, so any test file can include it.

#include <array>
#include <cstdint>
#include <vector>

#include "tests/disk_builder.h"
#include "tests/fuzz/damaged_disks.h"

namespace brackwater::testing {

// One file of every type bit, one locked, names that a JSON string must
// escape (a quote, a backslash, control characters kept in the raw name),
// a name of blanks only, and a file with no data at all, which the listing
// passes over.
inline DiskBuilder everyTypeDisk() {
  DiskBuilder disk;
  const std::vector<std::uint8_t> text = DiskBuilder::textContents("LINE ONE\nLINE TWO\n");
  const std::vector<std::uint8_t> program = DiskBuilder::basicContents(damaged::repeated(40, 0x20));
  const std::vector<std::uint8_t> code = DiskBuilder::binaryContents(0x6000, damaged::repeated(300, 0xEA));
  disk.addFile("TEXT FILE", kTypeText, text);
  disk.addFile("INTEGER PROGRAM", kTypeInteger, program, /*locked=*/true);
  disk.addFile("APPLESOFT PROGRAM", kTypeApplesoft, program);
  disk.addFile("BINARY FILE", kTypeBinary, code);
  disk.addFile("S FILE", kTypeS, damaged::repeated(600, 0x11));
  disk.addFile("RELOCATABLE FILE", kTypeRelocatable, damaged::repeated(20, 0x22));
  disk.addFile("A FILE", kTypeA, damaged::repeated(20, 0x33));
  disk.addFile("B FILE", kTypeB, damaged::repeated(20, 0x44));
  disk.addFile("SAY \"HI\"", kTypeText, text);
  disk.addFile("BACK\\SLASH", kTypeText, text);
  disk.addFile("", kTypeText, text);
  FileHandle control = disk.addFile("CONTROL", kTypeBinary, code);
  std::array<std::uint8_t, kNameLength> raw = DiskBuilder::appleName("BELL");
  raw[4] = 0x87;  // bell
  raw[5] = 0x8D;  // return
  raw[6] = 0x00;  // a zero byte
  raw[7] = 0xFF;  // DEL with bit 7 set
  disk.writeEntry(control.catalogSector, control.entryIndex,
                  {.firstList = control.listSectors[0], .type = kTypeBinary, .rawName = raw});
  disk.addFile("EMPTY", kTypeText, {});
  return disk;
}

// A sound file, a file whose second list lies off the disk, another sound
// file: the run stops at the broken one, or with KEEPGOING lists the third.
inline DiskBuilder brokenMiddleFileDisk() {
  DiskBuilder disk;
  disk.addFile("FIRST", kTypeText, DiskBuilder::textContents("FIRST FILE\n"));
  FileHandle broken =
      disk.addFile("BROKEN", kTypeBinary, DiskBuilder::binaryContents(0x2000, damaged::repeated(200, 0x60)));
  damaged::setLink(disk, broken.listSectors[0], {0x23, 5});
  disk.addFile("THIRD", kTypeText, DiskBuilder::textContents("THIRD FILE\n"));
  return disk;
}

}  // namespace brackwater::testing
