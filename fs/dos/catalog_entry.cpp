#include "fs/dos/catalog_entry.h"

#include <array>
#include <bit>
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
// The 30-character field is looked at eight characters at a time, as the
// bytes of a word, the last word overlapping the one before it.

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x80 * kOnes;
constexpr std::size_t kWordStarts[] = {0, 8, 16, kFileNameLength - 8};
static_assert(kFileNameLength >= 16 && kFileNameLength <= 32);

// The high bit of each byte of `word` that equals `c`, exactly: no carry
// crosses from one byte into the next.
constexpr std::uint64_t bytesEqualTo(std::uint64_t word, char c) {
  std::uint64_t x = word ^ (static_cast<std::uint8_t>(c) * kOnes);
  return ~(((x & 0x7F * kOnes) + 0x7F * kOnes) | x) & kHighBits;
}

// Eight stored characters as the listing shows them: bit 7 cleared, control
// characters as '_'.
std::uint64_t shownWord(std::uint64_t word) {
  word &= 0x7F * kOnes;
  std::uint64_t control = ~(word + 0x60 * kOnes) & kHighBits;  // bytes below $20
  if (control == 0) return word;
  std::uint64_t lanes = (control >> 7) * 0xFF;
  return (word & ~lanes) | ('_' * kOnes & lanes);
}

// Eight shown characters as a host name holds them: ':', '/' and '\\' as '_'.
std::uint64_t hostWord(std::uint64_t word) {
  std::uint64_t special = bytesEqualTo(word, ':') | bytesEqualTo(word, '/') | bytesEqualTo(word, '\\');
  if (special == 0) return word;
  std::uint64_t lanes = (special >> 7) * 0xFF;
  return (word & ~lanes) | ('_' * kOnes & lanes);
}

// The length of `shown` without the blanks at its end.
std::size_t lengthWithoutBlanks(const char* shown, std::size_t length) {
  constexpr std::uint64_t kEightBlanks = ' ' * kOnes;
  while (length >= 8) {
    std::uint64_t word;
    std::memcpy(&word, shown + length - 8, sizeof word);
    std::uint64_t others = word ^ kEightBlanks;
    if (others != 0) {
      // The highest byte that is not a blank ends the name.
      return length - 8 + static_cast<std::size_t>((63 - std::countl_zero(others)) / 8) + 1;
    }
    length -= 8;
  }
  while (length > 0 && shown[length - 1] == ' ') --length;
  return length;
}

// Whether any byte of `word` is ':', '/' or '\\'. (The quick test for a
// zero byte may mark a byte above a true one too, but never a word without.)
constexpr bool holdsSpecial(std::uint64_t word) {
  std::uint64_t any = 0;
  for (char c : {':', '/', '\\'}) {
    std::uint64_t x = word ^ (static_cast<std::uint8_t>(c) * kOnes);
    any |= (x - kOnes) & ~x;
  }
  return (any & kHighBits) != 0;
}

// The host name of a full 30-character shown name: only the words that hold
// some of the name are looked at.
FileName hostNameOf(const char* shown) {
  std::size_t length = lengthWithoutBlanks(shown, kFileNameLength);
  char fixed[kFileNameLength];
  for (std::size_t at : kWordStarts) {
    if (at >= length) break;
    std::uint64_t word;
    std::memcpy(&word, shown + at, sizeof word);
    if (holdsSpecial(word)) word = hostWord(word);
    std::memcpy(fixed + at, &word, sizeof word);
  }
  return FileName(std::string_view(fixed, length));
}

void showName(const std::uint8_t* stored, char* shown) {
  for (std::size_t at : kWordStarts) {
    std::uint64_t word;
    std::memcpy(&word, stored + at, sizeof word);
    word = shownWord(word);
    std::memcpy(shown + at, &word, sizeof word);
  }
}

}  // namespace

FileName catalogName(const CatalogEntry& entry) {
  char shown[kFileNameLength];
  showName(entry.nameBytes(), shown);
  return FileName(std::string_view(shown, kFileNameLength));
}

void catalogNames(const CatalogEntry& entry, FileName& shownName, FileName& hostName) {
  char shown[kFileNameLength];
  showName(entry.nameBytes(), shown);
  shownName = FileName(std::string_view(shown, kFileNameLength));
  hostName = hostNameOf(shown);
}

FileName fixedName(const FileName& catalogName) {
  std::string_view shown = catalogName.view();
  if (shown.size() == kFileNameLength) return hostNameOf(shown.data());
  // A shorter name (none that the catalog gives) character by character.
  std::size_t length = lengthWithoutBlanks(shown.data(), shown.size());
  char fixed[kFileNameLength];
  for (std::size_t i = 0; i < length; ++i) {
    char c = shown[i];
    fixed[i] = c == ':' || c == '/' || c == '\\' ? '_' : c;
  }
  return FileName(std::string_view(fixed, length));
}

}  // namespace brackwater
