/*
 * Builds the text lines of a ProDOS-style catalog: the heading, one line per entry and the block
 * totals. Fields lays a line into a fixed buffer much as printf's padded %s conversions would, and
 * catalogColumns feeds it the eight columns in order; the heading and the general entry path both
 * go through it. writeProdosCatalogLine first tries a faster path that writes each field at its
 * fixed column over 80 blanks. It falls back to catalogColumns when any field is wider than its
 * column. Numbers and dates are formatted by hand with decimal, twoDigits and the month table.
 */
#include "report/prodos_catalog_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace brackwater {
namespace {

// Type codes whose subtype column differs from the rest: TXT shows a record length, DIR shows
// nothing.
constexpr std::uint8_t kTextType = 0x04;
constexpr std::uint8_t kDirectoryType = 0x0F;

// A line laid out field after field as printf's %-Ns and %Ns would: a
// field shorter than its width padded with blanks, a longer one whole.
// Trailing blanks are cut when the text is taken.
class Fields {
 public:
  // Example: left("TXT", 4) gives "TXT " with one blank, while a 21-character name given width 15
  // is kept whole and pushes every later field right.
  Fields& left(std::string_view text, std::size_t width) {
    append(text);
    if (text.size() < width) blanks(width - text.size());
    return *this;
  }
  Fields& right(std::string_view text, std::size_t width) {
    if (text.size() < width) blanks(width - text.size());
    append(text);
    return *this;
  }
  Fields& raw(std::string_view text) {
    append(text);
    return *this;
  }
  // Cutting trailing blanks here is what makes a line with an empty subtype end at its last
  // end-of-file digit rather than at the padding after it.
  CatalogText text() const {
    std::size_t size = size_;
    while (size > 0 && chars_[size - 1] == ' ') --size;
    return CatalogText(std::string_view(chars_, size));
  }

 private:
  // Both writers clip at the buffer's capacity, so a line of over-wide fields is cut at 96
  // characters rather than running past chars_.
  void blanks(std::size_t count) {
    count = std::min(count, sizeof chars_ - size_);
    std::memset(chars_ + size_, ' ', count);
    size_ += count;
  }
  void append(std::string_view text) {
    std::size_t count = std::min(text.size(), sizeof chars_ - size_);
    std::memcpy(chars_ + size_, text.data(), count);
    size_ += count;
  }
  char chars_[CatalogText::kCapacity];
  std::size_t size_ = 0;
};

// Digits of an unsigned number, into `into` (room for 10); returns them.
std::string_view decimal(std::uint32_t value, char (&into)[10]) {
  // Digits are written from the right end backwards: 300 puts '0' in into[9], '0' in into[8] and
  // '3' in into[7], and returns those three. Ten places hold the largest uint32_t, 4294967295. The
  // do loop runs at least once, so zero still yields "0".
  std::size_t first = sizeof into;
  do {
    into[--first] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && first > 0);
  return {into + first, sizeof into - first};
}

// Only the last two decimal digits are kept, zero-padded: 7 gives "07", and 2005 % 100 = 5 gives
// "05".
void twoDigits(char* into, unsigned value) {
  into[0] = static_cast<char>('0' + value / 10 % 10);
  into[1] = static_cast<char>('0' + value % 10);
}

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

CatalogText prodosCatalogDate(const DateStamp& stamp) {
  // A stamp is shown only when it is present, its month is 1 to 12 and its day is at most 31; hour
  // and minute are not checked here.
  if (!stamp.present || stamp.month < 1 || stamp.month > 12 || stamp.day > 31) return CatalogText("<NO DATE>");
  // DD-MON-YY HH:MM
  char text[15];
  twoDigits(text, stamp.day);
  text[2] = '-';
  // kMonths is indexed by month - 1, which the check above keeps within 0 to 11.
  const char* month = kMonths[stamp.month - 1];
  text[3] = month[0];
  text[4] = month[1];
  text[5] = month[2];
  text[6] = '-';
  twoDigits(text + 7, stamp.year % 100u);
  text[9] = ' ';
  twoDigits(text + 10, stamp.hour);
  text[12] = ':';
  twoDigits(text + 13, stamp.minute);
  return CatalogText(std::string_view(text, sizeof text));
}

// "%c%-15s %-4s%7s  %-15s  %-15s %8s  %s": lock, name, type, blocks,
// modified, created, end of file, subtype.
CatalogText catalogColumns(char lock, std::string_view name, std::string_view type, std::string_view blocks,
                           std::string_view modified, std::string_view created, std::string_view eof,
                           std::string_view subtype) {
  Fields line;
  // The widths follow the header's column table: name 15, type 4, blocks 7 right-aligned, each
  // date 15, end of file 8 right-aligned, and the subtype last and unpadded.
  line.raw(std::string_view(&lock, 1)).left(name, 15).raw(" ").left(type, 4).right(blocks, 7).raw("  ");
  line.left(modified, 15).raw("  ").left(created, 15).raw(" ").right(eof, 8).raw("  ").raw(subtype);
  return line.text();
}

CatalogText prodosCatalogHeading() {
  return catalogColumns(' ', "NAME", "TYPE", "BLOCKS", "MODIFIED", "CREATED", "ENDFILE", "SUBTYPE");
}

namespace {

// DD-MON-YY HH:MM into `into` (15 characters), or false when there is no
// date to show.
bool writeDate(const DateStamp& stamp, char* into) {
  if (!stamp.present || stamp.month < 1 || stamp.month > 12 || stamp.day > 31) return false;
  twoDigits(into, stamp.day);
  into[2] = '-';
  std::memcpy(into + 3, kMonths[stamp.month - 1], 3);
  into[6] = '-';
  twoDigits(into + 7, stamp.year % 100u);
  into[9] = ' ';
  twoDigits(into + 10, stamp.hour);
  into[12] = ':';
  twoDigits(into + 13, stamp.minute);
  return true;
}

// The subtype column's text into `into` (room for 16); returns its length.
std::size_t writeSubtype(const FileEntry& entry, char* into) {
  std::size_t length = 0;
  // For TXT, an auxType of 80 gives "R=  80" (six characters), and a five-digit record length
  // gives seven with no padding. Every other type but DIR gets four hex digits of auxType, always
  // seven characters: 0x0801 gives "A=$0801".
  if (entry.fileType == kTextType) {
    // R= and the record length, right aligned in four.
    char digits[10];
    std::string_view record = decimal(entry.auxType, digits);
    into[length++] = 'R';
    into[length++] = '=';
    for (std::size_t i = record.size(); i < 4; ++i) into[length++] = ' ';
    for (char c : record) into[length++] = c;
  } else if (entry.fileType != kDirectoryType) {
    constexpr char kHex[] = "0123456789ABCDEF";
    into[length++] = 'A';
    into[length++] = '=';
    into[length++] = '$';
    for (int shift = 12; shift >= 0; shift -= 4) into[length++] = kHex[(entry.auxType >> shift) & 0xF];
  }
  return length;
}

}  // namespace

std::size_t writeProdosCatalogLine(const FileEntry& entry, char (&into)[kCatalogLineRoom]) {
  char digits[10];
  std::string_view blocks = decimal(entry.blocksUsed, digits);
  char eofDigits[10];
  std::string_view eof = decimal(entry.eof, eofDigits);
  std::string_view name = entry.shownName.view();
  std::string_view type = entry.typeLetters;
  char subtype[16];
  std::size_t subtypeLength = writeSubtype(entry, subtype);
  // Every field in its column, as it nearly always is: laid over blanks.
  constexpr std::size_t kLine = 80;
  // The fast path needs every field within its column so that fixed offsets hold. 28 and 71 are
  // one past the last columns of blocks and end of file, so right alignment subtracts the length.
  // The length returned is 73 plus the subtype, or 71 without one. That equals what text() would
  // leave after cutting blanks, since the end-of-file column always ends in a digit.
  if (name.size() <= 15 && type.size() <= 4 && blocks.size() <= 7 && eof.size() <= 8 && subtypeLength <= 7) {
    std::memset(into, ' ', kLine);
    into[0] = entry.locked ? '*' : ' ';
    std::memcpy(into + 1, name.data(), name.size());
    std::memcpy(into + 17, type.data(), type.size());
    std::memcpy(into + 28 - blocks.size(), blocks.data(), blocks.size());
    if (!writeDate(entry.modified, into + 30)) std::memcpy(into + 30, "<NO DATE>", 9);
    if (!writeDate(entry.created, into + 47)) std::memcpy(into + 47, "<NO DATE>", 9);
    std::memcpy(into + 71 - eof.size(), eof.data(), eof.size());
    std::memcpy(into + 73, subtype, subtypeLength);
    std::size_t size = subtypeLength > 0 ? 73 + subtypeLength : 71;
    return size;
  }
  // Some field is too wide, so catalogColumns lets it push the later columns right. Its result, at
  // most 96 characters, still leaves one spare place in into.
  char modified[15];
  char created[15];
  std::string_view modifiedText = writeDate(entry.modified, modified) ? std::string_view(modified, 15) : "<NO DATE>";
  std::string_view createdText = writeDate(entry.created, created) ? std::string_view(created, 15) : "<NO DATE>";
  CatalogText line = catalogColumns(entry.locked ? '*' : ' ', name, type, blocks, modifiedText, createdText, eof,
                                    std::string_view(subtype, subtypeLength));
  std::memcpy(into, line.c_str(), line.size());
  return line.size();
}

CatalogText prodosCatalogLine(const FileEntry& entry) {
  char line[kCatalogLineRoom];
  return CatalogText(std::string_view(line, writeProdosCatalogLine(entry, line)));
}

CatalogText prodosCatalogTotals(std::uint32_t freeBlocks, std::uint32_t totalBlocks) {
  // A free count above the total would wrap the unsigned subtraction, so used is held at 0.
  // Example: 225 free of 280 gives 55 used.
  const std::uint32_t used = freeBlocks > totalBlocks ? 0 : totalBlocks - freeBlocks;
  // "BLOCKS FREE:%5u     BLOCKS USED:%5u     TOTAL BLOCKS:%5u"
  char digits[10];
  Fields line;
  // One digit buffer serves all three numbers. Each right() copies the digits before the next
  // decimal() call rewrites them, an order C++17 fixes for chained member calls.
  line.raw("BLOCKS FREE:").right(decimal(freeBlocks, digits), 5).raw("     BLOCKS USED:");
  line.right(decimal(used, digits), 5).raw("     TOTAL BLOCKS:").right(decimal(totalBlocks, digits), 5);
  return line.text();
}

}  // namespace brackwater
