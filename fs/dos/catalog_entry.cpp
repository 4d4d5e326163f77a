#include "fs/dos/catalog_entry.h"

#include <array>
#include <cstring>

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

FileKind fileKindOf(std::uint8_t typeByte) {
  FileKind kind;
  kind.text = format::isTextFile(typeByte);
  kind.binary = format::isBinaryFile(typeByte);
  kind.basic = format::isBasicFile(typeByte);
  switch (typeByte & format::kTypeBitsMask) {
    case format::kTypeText: kind.exact = FileKind::Exact::Text; break;
    case format::kTypeInteger: kind.exact = FileKind::Exact::IntegerBasic; break;
    case format::kTypeApplesoft: kind.exact = FileKind::Exact::Applesoft; break;
    case format::kTypeBinary: kind.exact = FileKind::Exact::Binary; break;
    default: break;
  }
  return kind;
}

// The usual mapping of DOS types to ProDOS's: T $04, I $FA, A $FC, B $06,
// S $F2, R $FE, a $F3, b $F4; the lowest type bit set decides.
std::uint8_t prodosFileTypeOf(std::uint8_t typeByte) {
  struct Mapping {
    std::uint8_t bit;
    std::uint8_t fileType;
  };
  constexpr Mapping kMappings[] = {{format::kTypeInteger, 0xFA},     {format::kTypeApplesoft, 0xFC},
                                   {format::kTypeBinary, 0x06},      {format::kTypeS, 0xF2},
                                   {format::kTypeRelocatable, 0xFE}, {format::kTypeA, 0xF3},
                                   {format::kTypeB, 0xF4}};
  for (const Mapping& mapping : kMappings) {
    if ((typeByte & mapping.bit) != 0) return mapping.fileType;
  }
  return 0x04;
}


// Both names are made in a plain buffer first and handed over whole: a
// character-by-character append checks the room and ends the text each time.

FileName catalogName(const CatalogEntry& entry) {
  char shown[kFileNameLength];
  // Eight characters at a time: bit 7 cleared, and only a word that holds a
  // control character looked at one by one.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{16}, kFileNameLength - 8}) {
    std::uint64_t word;
    std::memcpy(&word, entry.nameBytes() + at, sizeof word);
    word &= 0x7F * kOnes;
    if (((word - 0x20 * kOnes) & ~word & 0x80 * kOnes) != 0) {
      for (std::size_t i = 0; i < 8; ++i) {
        auto c = static_cast<std::uint8_t>(word >> (8 * i));
        if (c < 32) word = (word & ~(std::uint64_t{0xFF} << (8 * i))) | (std::uint64_t{'_'} << (8 * i));
      }
    }
    std::memcpy(shown + at, &word, sizeof word);
  }
  return FileName(std::string_view(shown, kFileNameLength));
}

FileName fixedName(const FileName& catalogName) {
  std::string_view shown = catalogName.view();
  std::size_t length = shown.size();
  // Blanks pad most of the field: step back over them eight at a time.
  constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;
  while (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, shown.data() + length - 8, sizeof word);
    if (word != kEightBlanks) break;
    length -= 8;
  }
  while (length > 0 && shown[length - 1] == ' ') --length;
  // The catalog name is a full 30-character field, so whole words of it can
  // be looked at: only one that holds ':', '/' or '\\' is changed.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  auto holds = [](std::uint64_t word, char c) {
    std::uint64_t x = word ^ (static_cast<std::uint8_t>(c) * kOnes);
    return ((x - kOnes) & ~x & 0x80 * kOnes) != 0;
  };
  char fixed[kFileNameLength]{};
  std::memcpy(fixed, shown.data(), shown.size());
  for (std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{16}, kFileNameLength - 8}) {
    if (at >= length) break;
    std::uint64_t word;
    std::memcpy(&word, fixed + at, sizeof word);
    if (!holds(word, ':') && !holds(word, '/') && !holds(word, '\\')) continue;
    for (std::size_t i = at; i < at + 8; ++i) {
      char c = fixed[i];
      if (c == ':' || c == '/' || c == '\\') fixed[i] = '_';
    }
  }
  return FileName(std::string_view(fixed, length));
}

}  // namespace brackwater
