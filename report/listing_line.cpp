#include "report/listing_line.h"

#include <array>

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

// The letters of every type: worked out once, when compiling, since every
// listing line and every JSON entry shows them.
struct TypeLetterSet {
  char letters[8];
  std::size_t count;
};
constexpr std::array<TypeLetterSet, 128> kTypeLetterSets = [] {
  std::array<TypeLetterSet, 128> sets{};
  for (std::size_t bits = 0; bits < sets.size(); ++bits) {
    TypeLetterSet& set = sets[bits];
    auto typeByte = static_cast<std::uint8_t>(bits);
    if (format::isTextFile(typeByte)) set.letters[set.count++] = 'T';
    for (const TypeLetter& type : kTypeLetters) {
      if ((typeByte & type.bit) != 0) set.letters[set.count++] = type.letter;
    }
  }
  return sets;
}();

}  // namespace

std::string_view typeLettersOf(std::uint8_t typeByte) {
  const TypeLetterSet& set = kTypeLetterSets[typeByte & format::kTypeBitsMask];
  return {set.letters, set.count};
}

ListingLine listingHead(const FileFacts& facts) {
  ListingLine line;
  line << (facts.locked ? '*' : ' ') << typeLettersOf(facts.typeByte) << ' '
       << ZeroPadded{facts.sectorCount, 3} << ' ' << facts.shownName.view();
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
