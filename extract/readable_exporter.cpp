/*
 * Writes each file in EXPORT mode in a readable form. shapePlan classifies the file, first match
 * winning, as a hi-res, Print Shop, super hi-res or double hi-res picture, a BASIC listing, host
 * text or a plain copy, adds the extension and marks it to be written; write dispatches on that
 * form. The converters read the file through gatherBytes into the run's shared buffers, and each
 * result is written whole through writeWhole; pictures are drawn and encoded as PNG first, and
 * plain copies go to RawExporter. Because the buffers are shared, each file's write overwrites
 * what the last one left there.
 */
#include "extract/readable_exporter.h"

#include <algorithm>
#include <optional>

#include "convert/applesoft_listing.h"
#include "convert/cpm_text.h"
#include "convert/dhr_picture.h"
#include "convert/hires_picture.h"
#include "convert/host_text.h"
#include "convert/integer_listing.h"
#include "convert/png_encoder.h"
#include "convert/printshop_picture.h"
#include "convert/shr_picture.h"
#include "extract/hires_exporter.h"
#include "extract/library_pair.h"
#include "extract/printshop_exporter.h"
#include "extract/raw_exporter.h"

namespace brackwater {
namespace {

constexpr std::int32_t kShortHiresScreen = 8184;  // as BSAVE often saved a screen
constexpr std::uint16_t kHiresPageOne = 0x2000;
constexpr std::uint16_t kHiresPageTwo = 0x4000;
constexpr std::uint8_t kPackedPictureType = 0xC0;
constexpr std::uint8_t kScreenPictureType = 0xC1;
constexpr std::uint16_t kScreenAux = 0x0000;
constexpr std::uint16_t kPackedScreenAux = 0x0001;
constexpr std::uint16_t kPreferredAux = 0x0002;

// The header decides: a binary loaded at $2000 or $4000 with length 8,192 or 8,184 counts, so
// ($4000, 8,184) does and ($2000, 8,191) does not.
bool isHiresPicture(const FileEntry& facts) {
  if (facts.kind.exact != FileKind::Exact::Binary || !facts.hasHeader) return false;
  std::uint16_t address = facts.header.first;
  std::uint16_t length = facts.header.second;
  return (length == kHiresPictureLength || length == kShortHiresScreen) &&
         (address == kHiresPageOne || address == kHiresPageTwo);
}

// A double hi-res screen: a binary file of 16,384 bytes loaded at $2000
// (on ProDOS, a BIN file of that end of file and aux type).
bool isDoubleHiresPicture(const FileEntry& facts) {
  if (facts.kind.exact != FileKind::Exact::Binary || !facts.hasHeader) return false;
  return facts.header.first == kHiresPageOne && facts.header.second == kDhrScreenBytes;
}

// A super hi-res picture, on a file system whose entries carry ProDOS types:
// which of its files this one is.
std::optional<ShrForm> superHiresForm(const FileEntry& facts) {
  // DOS entries and resource forks carry no ProDOS type to go by.
  if (facts.form == CatalogForm::Dos || facts.isResourceFork) return std::nullopt;
  if (facts.fileType == kScreenPictureType && facts.auxType == kScreenAux) return ShrForm::Screen;
  if (facts.fileType != kPackedPictureType) return std::nullopt;
  if (facts.auxType == kPackedScreenAux) return ShrForm::Packed;
  if (facts.auxType == kPreferredAux) return ShrForm::Preferred;
  return std::nullopt;
}

// Only the header length is tested here, not the load address.
bool isPrintShopGraphic(const FileEntry& facts) {
  if (facts.kind.exact != FileKind::Exact::Binary || !facts.hasHeader) return false;
  return facts.header.second == kPrintshopShortPicture || facts.header.second == kPrintshopLongPicture;
}

// A random-access text file: its first byte is zero, or its map has holes.
bool isRandomAccessText(const Extraction& run, const FileEntry& facts) {
  // A data length of 0 counts as random-access, so writeText reads the whole spanned length
  // instead of writing nothing.
  if (facts.dataLength == 0) return true;
  return run.reader->hasHoles();
}

// Bytes [begin, begin + length) of the file as plain extraction gives them:
// zeros for holes and past the map. False after a fault is reported.
bool gatherBytes(Extraction& run, std::int32_t begin, std::int32_t length, std::vector<std::uint8_t>& into) {
  // Zero-filled first, so holes and bytes past the map stay zero; a negative length gives an empty
  // buffer and no reads.
  into.assign(static_cast<std::size_t>(length > 0 ? length : 0), 0);
  FileReader& reader = *run.reader;
  const std::int32_t pieceSize = reader.chunkSize();
  for (std::int32_t at = begin; at < begin + length;) {
    int piece = at / pieceSize;
    std::int32_t within = at % pieceSize;
    // With 256-byte pieces, begin 4 and length 572, the steps copy 252 bytes of piece 0, 256 of
    // piece 1 and 64 of piece 2.
    std::int32_t count = std::min(pieceSize - within, begin + length - at);
    // Holes and pieces past the map are not read, so their bytes keep the zeros.
    if (piece < reader.chunkCount() && !reader.isHole(piece)) {
      const std::uint8_t* bytes = reader.chunk(piece);
      if (bytes == nullptr) return false;
      std::copy_n(bytes + within, count, into.begin() + (at - begin));
    }
    at += count;
  }
  return true;
}

// Writes `bytes` as the whole output file, under a temporary name first.
bool writeWhole(Extraction& run, const OutputName& outputName, std::span<const std::uint8_t> bytes) {
  OutputFile* out = openOutput(run, outputName);
  // As for plain copies, an output that will not open counts as handled and the walk goes on.
  if (out == nullptr) return true;
  bool whole = out->write(bytes.data(), bytes.size()) == bytes.size();
  if (whole) run.output.bytesWritten += bytes.size();
  if (!whole) reportWriteFailure(run, outputName.view());
  return closeOutput(run, outputName, whole);
}

bool writeListing(Extraction& run, const FileEntry& facts, const OutputName& outputName) {
  ExportBuffers& buffers = run.buffers;
  // The listing is decoded from the bytes after the header, the data length less the header's
  // length.
  const std::int32_t header = headerLengthInData(facts);
  std::int32_t programLength = facts.dataLength - header;
  if (!gatherBytes(run, header, programLength, buffers.bytes)) return false;
  buffers.text.clear();
  ListingResult result = facts.kind.exact == FileKind::Exact::Applesoft
                             ? appendApplesoftListing(buffers.bytes, buffers.text)
                             : appendIntegerListing(buffers.bytes, buffers.text);
  // A listing cut short is still written, after a message saying where and why it stopped.
  if (!result.complete()) {
    run.events.listingStopped(outputName.view(), describeListingEnd(result.end), result.stopOffset,
                              static_cast<int>(result.lineCount), result.lastLineNumber);
  }
  const auto* text = reinterpret_cast<const std::uint8_t*>(buffers.text.data());
  return writeWhole(run, outputName, {text, buffers.text.size()});
}

bool writeText(Extraction& run, const FileEntry& facts, const OutputName& outputName) {
  ExportBuffers& buffers = run.buffers;
  if (facts.pagedText) {
    if (!gatherBytes(run, 0, facts.dataLength, buffers.bytes)) return false;
    std::vector<std::uint8_t> text;
    appendPascalText(buffers.bytes, text);
    return writeWhole(run, outputName, text);
  }
  // Text ended by Ctrl-Z is converted in place, and only the kept bytes are written.
  if (facts.endsAtCtrlZ) {
    if (!gatherBytes(run, 0, facts.dataLength, buffers.bytes)) return false;
    std::size_t kept = convertCpmText(buffers.bytes, buffers.bytes);
    return writeWhole(run, outputName, {buffers.bytes.data(), kept});
  }
  if (facts.form != CatalogForm::Dos && facts.auxType > 0) {
    // Records of the length the aux type gives, one line each.
    if (!gatherBytes(run, 0, facts.dataLength, buffers.bytes)) return false;
    // Room for one extra byte per record for its line end, plus one: 100 bytes with aux type 40
    // get 103.
    std::vector<std::uint8_t> lines(buffers.bytes.size() + buffers.bytes.size() / facts.auxType + 1);
    std::size_t kept = convertRecordText(buffers.bytes, facts.auxType, lines);
    return writeWhole(run, outputName, {lines.data(), kept});
  }
  if (facts.form == CatalogForm::Dos && isRandomAccessText(run, facts)) {
    // Every record, one after another: the sectors of the map without its
    // holes, every zero byte left out.
    if (!gatherBytes(run, 0, facts.spannedLength, buffers.bytes)) return false;
    // Converted in the same buffer; only the kept bytes are written.
    std::size_t kept = convertRandomAccessText(buffers.bytes, buffers.bytes);
    return writeWhole(run, outputName, {buffers.bytes.data(), kept});
  }
  // KEEPTAIL takes in the bytes past the end of the text too.
  std::int32_t length = run.settings.keepTail ? facts.spannedLength : facts.dataLength;
  if (!gatherBytes(run, 0, length, buffers.bytes)) return false;
  std::size_t kept = convertSequentialText(buffers.bytes, buffers.bytes);
  return writeWhole(run, outputName, {buffers.bytes.data(), kept});
}

// The picture drawn in the buffers, encoded as PNG and written whole.
bool writeDrawnPicture(Extraction& run, const OutputName& outputName) {
  ExportBuffers& buffers = run.buffers;
  buffers.png.clear();
  // An encoding failure is reported as a write failure of this output.
  if (!encodePng(buffers.picture, buffers.png)) {
    reportWriteFailure(run, outputName.view());
    return false;
  }
  return writeWhole(run, outputName, buffers.png);
}

bool writePicture(Extraction& run, const FileEntry& facts, const OutputName& outputName, bool hires) {
  ExportBuffers& buffers = run.buffers;
  std::int32_t begin = headerLengthInData(facts);
  // Hi-res pictures read as many bytes as the header gives, 8,192 or 8,184.
  std::int32_t length = facts.header.second;
  if (!hires) {
    // A 605-byte Print Shop picture begins 33 bytes later, so with a 4-byte header it reads bytes
    // 37 to 608, one 572-byte record.
    if (length == kPrintshopLongPicture) begin += kPrintshopLongPictureLead;
    length = kPictureRecordSize;
  }
  if (!gatherBytes(run, begin, length, buffers.bytes)) return false;
  if (hires) {
    renderHiresPicture(buffers.bytes, buffers.picture);
  } else {
    renderPrintShopPicture(buffers.bytes, buffers.picture);
  }
  return writeDrawnPicture(run, outputName);
}

// A super hi-res or double hi-res picture: the file's data drawn, and one
// message when the file would not decode whole.
bool writeWidePicture(Extraction& run, const FileEntry& facts, const OutputName& outputName) {
  ExportBuffers& buffers = run.buffers;
  const std::optional<ShrForm> form = superHiresForm(facts);
  if (form) {
    if (!gatherBytes(run, 0, facts.dataLength, buffers.bytes)) return false;
    // Damage is reported, but the drawn picture is still written.
    const PictureDamage damage = renderSuperHiresPicture(buffers.bytes, *form, buffers.picture);
    if (damage != PictureDamage::None) run.events.pictureDamaged(outputName.view(), describePictureDamage(damage));
  } else {
    // Not a super hi-res form, so double hi-res: the 16,384 screen bytes after the header.
    if (!gatherBytes(run, headerLengthInData(facts), kDhrScreenBytes, buffers.bytes)) return false;
    renderDoubleHiresPicture(buffers.bytes, buffers.picture);
  }
  return writeDrawnPicture(run, outputName);
}

}  // namespace

void ReadableExporter::shapePlan(const FileEntry& facts, const OutputSettings& settings, WritePlan& plan) const {
  FileKind::Exact type = facts.kind.exact;
  plan.form = ExportForm::Copy;
  // Order matters: a binary of 8,192 at $2000 matches HIRES before anything else, and the super
  // hi-res types are tried only after the hi-res and Print Shop tests fail.
  if (isHiresPicture(facts)) {
    plan.form = ExportForm::HiresPicture;
  } else if (isPrintShopGraphic(facts)) {
    plan.form = ExportForm::PrintShopPicture;
  } else if (superHiresForm(facts)) {
    plan.form = ExportForm::SuperHiresPicture;
  } else if (isDoubleHiresPicture(facts)) {
    plan.form = ExportForm::DoubleHiresPicture;
  } else if (type == FileKind::Exact::Applesoft || type == FileKind::Exact::IntegerBasic) {
    plan.form = ExportForm::BasicListing;
  } else if (type == FileKind::Exact::Text) {
    plan.form = ExportForm::HostText;
  }
  // The picture modes keep to their pictures.
  if ((settings.hires && plan.form != ExportForm::HiresPicture) ||
      (!settings.hires && settings.printShop && plan.form != ExportForm::PrintShopPicture)) {
    plan.writeLength = 0;
    plan.evenIfEmpty = false;
    return;
  }
  std::string_view extension;
  switch (plan.form) {
    case ExportForm::Copy:
      // A copy keeps the name and length it came with and gets no extension.
      return;
    case ExportForm::BasicListing:
      extension = ".bas";
      break;
    case ExportForm::HostText:
      extension = ".txt";
      break;
    case ExportForm::HiresPicture:
    case ExportForm::PrintShopPicture:
    case ExportForm::SuperHiresPicture:
    case ExportForm::DoubleHiresPicture:
      extension = ".png";
      break;
  }
  plan.outputName << extension;
  // Recorded so a type tag added after it can count both as the name's ending.
  plan.extensionLength = static_cast<std::uint8_t>(extension.size());
  // Readable forms are written whatever their length; an empty program or
  // text gives an empty file.
  plan.writeLength = 1;
}

bool ReadableExporter::write(Extraction& run, const FileEntry& facts, WritePlan& plan) const {
  switch (plan.form) {
    case ExportForm::Copy:
      // A plain copy goes through RawExporter, comment trailer included unless NOCOMMENT is set.
      return RawExporter().write(run, facts, plan);
    case ExportForm::BasicListing:
      return writeListing(run, facts, plan.outputName);
    case ExportForm::HostText:
      return writeText(run, facts, plan.outputName);
    case ExportForm::HiresPicture:
      return writePicture(run, facts, plan.outputName, true);
    case ExportForm::PrintShopPicture:
      return writePicture(run, facts, plan.outputName, false);
    case ExportForm::SuperHiresPicture:
    case ExportForm::DoubleHiresPicture:
      return writeWidePicture(run, facts, plan.outputName);
  }
  return true;
}

}  // namespace brackwater
