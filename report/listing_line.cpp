#include "report/listing_line.h"

namespace brackwater {
namespace {

// The letters shown for the type bits, highest bit first. These are the
// program's own letters, not the ones DOS's CATALOG shows for the high bits.
struct TypeLetter {
  std::uint8_t bit;
  char letter;
};
constexpr TypeLetter kTypeLetters[] = {{format::kTypeB, 'L'},           {format::kTypeA, 'a'},
                                       {format::kTypeRelocatable, 's'}, {format::kTypeS, 'R'},
                                       {format::kTypeBinary, 'B'},      {format::kTypeApplesoft, 'A'},
                                       {format::kTypeInteger, 'I'}};

}  // namespace

ListingLine listingHead(const FileFacts& facts) {
  ListingLine line;
  line << (facts.locked ? '*' : ' ');
  if (format::isTextFile(facts.typeByte)) line << 'T';
  for (const TypeLetter& type : kTypeLetters) {
    if ((facts.typeByte & type.bit) != 0) line << type.letter;
  }
  line << ' ' << ZeroPadded{facts.sectorCount, 3} << ' ' << facts.shownName.view();
  return line;
}

ListingLine listingLineOf(const FileFacts& facts) {
  ListingLine line = listingHead(facts);
  if (!facts.hasHeader) return line;
  if (format::isBinaryFile(facts.typeByte)) line << ",A$" << Hex{facts.header.first} << ",L$" << Hex{facts.header.second};
  if (format::isBasicFile(facts.typeByte)) line << ",L$" << Hex{facts.header.first};
  return line;
}

}  // namespace brackwater
