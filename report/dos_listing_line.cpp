#include "report/dos_listing_line.h"

#include <algorithm>
#include <cstring>

namespace brackwater {
namespace {

// The longest type letters the line is written for directly; longer ones
// (no file system has them) take the general path, which cuts the line the
// same way.
constexpr std::size_t kDirectTypeLetters = 8;
// Lock, letters, blank, sector count of up to five digits, blank, name, and
// the suffixes ",A$hhhh,L$hhhh,L$hhhh".
constexpr std::size_t kDirectRoom = 1 + kDirectTypeLetters + 1 + 5 + 1 + kFileNameLength + 21;
static_assert(kDirectRoom <= kListingLineScratch);

char* putHex(char* out, std::uint16_t value) {
  char digits[4];
  char* first = digits + sizeof digits;
  do {
    *--first = "0123456789ABCDEF"[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  } while (value != 0);
  std::size_t count = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, count);
  return out + count;
}

// Writes the head, and with `whole` the suffixes, into `out` (kDirectRoom
// characters); returns the end.
char* putLine(const FileEntry& facts, bool whole, char* out) {
  *out++ = facts.locked ? '*' : ' ';
  for (char letter : facts.typeLetters) *out++ = letter;
  *out++ = ' ';
  unsigned count = facts.sectorCount;
  if (count >= 10000) *out++ = static_cast<char>('0' + count / 10000);
  if (count >= 1000) *out++ = static_cast<char>('0' + count / 1000 % 10);
  out[0] = static_cast<char>('0' + count / 100 % 10);
  out[1] = static_cast<char>('0' + count / 10 % 10);
  out[2] = static_cast<char>('0' + count % 10);
  out[3] = ' ';
  out += 4;
  std::string_view name = facts.shownName.view();
  if (name.size() == kFileNameLength) {
    std::memcpy(out, name.data(), kFileNameLength);  // every DOS name: a copy of known size
  } else {
    std::memcpy(out, name.data(), name.size());
  }
  out += name.size();
  if (!whole || !facts.hasHeader) return out;
  if (facts.kind.binary) {
    std::memcpy(out, ",A$", 3);
    out = putHex(out + 3, facts.header.first);
    std::memcpy(out, ",L$", 3);
    out = putHex(out + 3, facts.header.second);
  }
  if (facts.kind.basic) {
    std::memcpy(out, ",L$", 3);
    out = putHex(out + 3, facts.header.first);
  }
  return out;
}

ListingLine composed(const FileEntry& facts, bool whole) {
  ListingLine line;
  if (facts.typeLetters.size() <= kDirectTypeLetters) {
    char text[kDirectRoom];
    char* end = putLine(facts, whole, text);
    line << std::string_view(text, static_cast<std::size_t>(end - text));
    return line;
  }
  line << (facts.locked ? '*' : ' ') << facts.typeLetters << ' ' << ZeroPadded{facts.sectorCount, 3} << ' '
       << facts.shownName.view();
  if (!whole || !facts.hasHeader) return line;
  if (facts.kind.binary) line << ",A$" << Hex{facts.header.first} << ",L$" << Hex{facts.header.second};
  if (facts.kind.basic) line << ",L$" << Hex{facts.header.first};
  return line;
}

}  // namespace

ListingLine listingHead(const FileEntry& facts) { return composed(facts, false); }

ListingLine listingLineOf(const FileEntry& facts) { return composed(facts, true); }

std::size_t writeListingLine(const FileEntry& facts, char* out) {
  if (facts.typeLetters.size() > kDirectTypeLetters) {
    ListingLine line = listingLineOf(facts);
    std::memcpy(out, line.c_str(), line.size());
    return line.size();
  }
  std::size_t length = static_cast<std::size_t>(putLine(facts, true, out) - out);
  return std::min(length, ListingLine::kCapacity);
}

}  // namespace brackwater
