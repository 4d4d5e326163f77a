/*
 * Builds a catalog listing line in two steps. startListingLine writes the lock mark, type letters,
 * three-digit sector count and name from the entry alone. completeListingLine then reads the first
 * data sector through the track/sector map. It appends a binary file's address and length or a
 * BASIC file's length, and hands the words back to the caller.
 */
#include "extract/listing_line.h"

namespace brackwater {
namespace {

// The letters shown for the type bits, highest bit first. These are the
// program's own letters, not the ones DOS's CATALOG shows for the high bits.
struct TypeLetter {
  std::uint8_t bit;
  char letter;
};
// Each set bit adds its letter in this order, so type byte 0x04 gives "B" and 0x06 gives "BA".
constexpr TypeLetter kTypeLetters[] = {{0x40, 'L'}, {0x20, 'a'}, {0x10, 's'}, {0x08, 'R'},
                                       {0x04, 'B'}, {0x02, 'A'}, {0x01, 'I'}};

const Sector* firstDataSector(const TrackSectorMap& map, const DiskImage& image, Console& console) {
  // Entry 0 of the map is the first data sector. A null result makes completeListingLine return
  // false.
  return locateSector(image, console, map.at(0));
}

}  // namespace

ListingLine startListingLine(const CatalogEntry& entry, const FileName& catalogName) {
  ListingLine line;
  line << (entry.isLocked() ? '*' : ' ');
  // A type byte with no type bits set gets 'T', since no letter below matches it.
  if (isTextFile(entry.typeByte())) line << 'T';
  for (const TypeLetter& type : kTypeLetters) {
    if ((entry.typeByte() & type.bit) != 0) line << type.letter;
  }
  line << ' ' << ZeroPadded{entry.sectorCount(), 3} << ' ' << catalogName.view();
  return line;
}

bool completeListingLine(ListingLine& line, std::uint8_t typeByte, const TrackSectorMap& map,
                         const DiskImage& image, Console& console, HeaderWords& words) {
  if (isBinaryFile(typeByte)) {
    const Sector* first = firstDataSector(map, image, console);
    if (first == nullptr) return false;
    // APPLE's first sector yields A$5000 and L$240, its load address and its 576-byte length.
    words = {readWord(&(*first)[0]), readWord(&(*first)[2])};
    line << ",A$" << Hex{words.first} << ",L$" << Hex{words.second};
  }
  if (isBasicFile(typeByte)) {
    const Sector* first = firstDataSector(map, image, console);
    if (first == nullptr) return false;
    words = {readWord(&(*first)[0]), readWord(&(*first)[2])};
    line << ",L$" << Hex{words.first};
  }
  return true;
}

}  // namespace brackwater
