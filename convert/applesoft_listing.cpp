#include "convert/applesoft_listing.h"

#include <array>
#include <cstring>
#include <string_view>

namespace brackwater {
namespace {

// What LIST prints for each byte from 0x80 up, the blanks on both sides
// included. Past MID$ (0xEA) LIST runs on through the keyword table's end
// into the ROM's error messages, zero bytes and bell included; those come out
// as control pictures.
// clang-format off
constexpr std::array<std::string_view, 128> kTokens = {
    " END ",      " FOR ",     " NEXT ",    " DATA ",    " INPUT ",  " DEL ",     " DIM ",     " READ ",
    " GR ",       " TEXT ",    " PR# ",     " IN# ",     " CALL ",   " PLOT ",    " HLIN ",    " VLIN ",
    " HGR2 ",     " HGR ",     " HCOLOR= ", " HPLOT ",   " DRAW ",   " XDRAW ",   " HTAB ",    " HOME ",
    " ROT= ",     " SCALE= ",  " SHLOAD ",  " TRACE ",   " NOTRACE ", " NORMAL ", " INVERSE ", " FLASH ",
    " COLOR= ",   " POP ",     " VTAB ",    " HIMEM: ",  " LOMEM: ", " ONERR ",   " RESUME ",  " RECALL ",
    " STORE ",    " SPEED= ",  " LET ",     " GOTO ",    " RUN ",    " IF ",      " RESTORE ", " & ",
    " GOSUB ",    " RETURN ",  " REM ",     " STOP ",    " ON ",     " WAIT ",    " LOAD ",    " SAVE ",
    " DEF ",      " POKE ",    " PRINT ",   " CONT ",    " LIST ",   " CLEAR ",   " GET ",     " NEW ",
    " TAB( ",     " TO ",      " FN ",      " SPC( ",    " THEN ",   " AT ",      " NOT ",     " STEP ",
    " + ",        " - ",       " * ",       " / ",       " ^ ",      " AND ",     " OR ",      " > ",
    " = ",        " < ",       " SGN ",     " INT ",     " ABS ",    " USR ",     " FRE ",     " SCRN( ",
    " PDL ",      " POS ",     " SQR ",     " RND ",     " LOG ",    " EXP ",     " COS ",     " SIN ",
    " TAN ",      " ATN ",     " PEEK ",    " LEN ",     " STR$ ",   " VAL ",     " ASC ",     " CHR$ ",
    " LEFT$ ",    " RIGHT$ ",  " MID$ ",
    // 0xEB: the table's closing zero, sent twice.
    " \xE2\x90\x80\xE2\x90\x80 ",
    " SYNTAX ",   " RETURN WITHOUT GOSUB ",  " OUT OF DATA ",   " ILLEGAL QUANTITY ",
    " OVERFLOW ", " OUT OF MEMORY ",          " UNDEF'D STATEMENT ", " BAD SUBSCRIPT ",
    " REDIM'D ARRAY ", " DIVISION BY ZERO ", " ILLEGAL DIRECT ", " TYPE MISMATCH ",
    " STRING TOO LONG ", " FORMULA TOO COMPLEX ", " CAN'T CONTINUE ", " UNDEF'D FUNCTION ",
    // 0xFC: " ERROR", its bell and the zero after it, sent twice.
    "  ERROR\xE2\x90\x87\xE2\x90\x80\xE2\x90\x80 ",
    // 0xFD-0xFF: the first byte of the code after the messages.
    " h ",        " h ",       " h ",
};
// clang-format on
static_assert(kTokens[0x6A] == " MID$ " && kTokens[0x7F] == " h ");

}  // namespace

ListingResult appendApplesoftListing(std::span<const std::uint8_t> program, std::string& out) {
  const std::uint8_t* const data = program.data();
  const std::size_t size = program.size();
  ListingResult result;
  std::uint16_t base = 0;  // where the first line lay in the saving machine's memory, by its link
  std::size_t offset = 0;
  for (;;) {
    const std::size_t left = size - offset;
    result.stopOffset = offset;
    if (left < 2) {
      result.end = ListingEnd::kNoEndMarker;
      return result;
    }
    if (data[offset + 1] == 0) {
      result.end = ListingEnd::kComplete;
      return result;
    }
    if (left < 4) {
      result.end = ListingEnd::kLineHeadCutOff;
      return result;
    }
    const auto link = static_cast<std::uint16_t>(data[offset] | data[offset + 1] << 8);
    const auto number = static_cast<std::uint16_t>(data[offset + 2] | data[offset + 3] << 8);

    char head[6];
    const std::size_t digits = listing_detail::formatLineNumber(number, head);
    head[digits] = ' ';
    out.append(head, digits + 1);

    const std::size_t start = offset + 4;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(data + start, 0, size - start));
    const std::size_t end = zero != nullptr ? static_cast<std::size_t>(zero - data) : size;
    std::size_t run = start;  // plain characters are copied a run at a time
    for (std::size_t i = start; i < end; ++i) {
      const std::uint8_t byte = data[i];
      if (byte >= 0x20 && byte < 0x7F) continue;
      out.append(reinterpret_cast<const char*>(data + run), i - run);
      if (byte >= 0x80) {
        out.append(kTokens[byte - 0x80]);
      } else {
        listing_detail::appendCharacter(out, byte);
      }
      run = i + 1;
    }
    out.append(reinterpret_cast<const char*>(data + run), end - run);
    out.push_back('\n');
    ++result.lineCount;
    result.lastLineNumber = number;

    if (zero == nullptr) {
      result.end = ListingEnd::kLineRunsPastData;
      return result;
    }
    const std::size_t next = end + 1;
    const auto nextAddress = static_cast<std::uint16_t>(base + next);
    if (result.lineCount == 1) {
      base = static_cast<std::uint16_t>(link - next);
    } else if (result.linksAgree && link != nextAddress) {
      result.linksAgree = false;
      result.firstStrayLinkLine = number;
    }
    offset = next;
  }
}

}  // namespace brackwater
