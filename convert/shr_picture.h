#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "convert/indexed_picture.h"

namespace brackwater {

// The Apple IIgs super hi-res screen as a file holds it: 200 lines of 160
// pixel bytes, 200 scan-line control bytes (SCBs), 56 unused bytes, then 16
// colour tables of 16 colour words.
inline constexpr std::size_t kShrScreenBytes = 32768;
inline constexpr int kShrLineBytes = 160;
inline constexpr int kShrLines = 200;
inline constexpr std::size_t kShrControlOffset = 0x7D00;
inline constexpr std::size_t kShrPaletteOffset = 0x7E00;
inline constexpr std::size_t kShrPaletteBytes = 32;  // one colour table
inline constexpr int kShrPalettes = 16;

// The largest Apple Preferred Format picture drawn: lines of up to this many
// pixel bytes, up to this many lines.
inline constexpr int kApfMaxLineBytes = 1024;
inline constexpr int kApfMaxLines = 4096;

// The three files a super hi-res picture comes in.
enum class ShrForm : std::uint8_t {
  Screen,     // type $C1 aux $0000: the screen as it is
  Packed,     // type $C0 aux $0001: the screen packed with PackBytes
  Preferred,  // type $C0 aux $0002: Apple Preferred Format, its MAIN block
};

// What kept a picture from being drawn whole. The picture is then drawn as
// far as it decodes; what was not reached is black.
enum class PictureDamage : std::uint8_t {
  None,
  ShortScreen,       // a screen file shorter than 32,768 bytes
  PackedPastEnd,     // packed data runs on past the screen's end
  PackedEndsEarly,   // packed data ends before the screen is full
  BlockPastFile,     // a block's length runs past the end of the file
  BlockTooShort,     // a block's length does not cover its own name
  NoMainBlock,       // no block named MAIN
  MainBlockCut,      // MAIN ends inside its colour tables or line directory
  LinesPastBlock,    // the packed lines run past the end of MAIN
  LinePastEnd,       // a line's packed data runs on past the line's end
  LineEndsEarly,     // a line's packed data ends before the line is full
  TooLarge,          // more lines, or longer ones, than are drawn
};

// A few words naming the damage, for a message about the file: "its packed
// data ends before the screen is full", ...
std::string_view describePictureDamage(PictureDamage damage);

// Makes `picture` the super hi-res picture `file` holds in the given form,
// with one 256-entry palette: entry 16p + c is colour c of colour table p
// (a table the file does not have is black). Each line is drawn by its SCB:
// bit 7 set, 640 mode (four 2-bit pixels a byte, leftmost first, taking
// table entries 8-11, 12-15, 0-3, 4-7 by their place in the byte); clear,
// 320 mode (two 4-bit pixels a byte, left in the high nibble), where with
// bit 5 (fill mode) a pixel of 0 repeats the last non-zero colour to its
// left in the line (colour 0 before any). The picture is 320 pixels wide
// (two a byte) when every line is in 320 mode, else 640 (four a byte), a
// 320-mode line's pixels each written twice. A screen is 200 lines of 160
// bytes; an Apple Preferred Format picture has the lines of its MAIN block,
// of 160 bytes when its pixels per line are 320 or 640, else as many bytes
// as those pixels take in its master mode. Gives the first damage met.
PictureDamage renderSuperHiresPicture(std::span<const std::uint8_t> file, ShrForm form, IndexedPicture& picture);

}  // namespace brackwater
