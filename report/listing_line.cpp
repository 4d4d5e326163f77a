/*
 * Builds one catalog listing line from a file entry: lock mark, type letters, sector count and
 * shown name, then, only when the entry has a header, the binary suffixes ",A$" and ",L$" from
 * both header words, or the BASIC suffix ",L$" from the first.
 */
#include "report/listing_line.h"

#include <array>

namespace brackwater {
ListingLine listingHead(const FileEntry& facts) {
  ListingLine line;
  line << (facts.locked ? '*' : ' ') << facts.typeLetters << ' '
       << ZeroPadded{facts.sectorCount, 3} << ' ' << facts.shownName.view();
  return line;
}

ListingLine listingLineOf(const FileEntry& facts) {
  ListingLine line = listingHead(facts);
  if (!facts.hasHeader) return line;
  if (facts.kind.binary) line << ",A$" << Hex{facts.header.first} << ",L$" << Hex{facts.header.second};
  if (facts.kind.basic) line << ",L$" << Hex{facts.header.first};
  return line;
}

}  // namespace brackwater
