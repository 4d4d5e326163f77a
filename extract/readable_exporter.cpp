#include "extract/readable_exporter.h"

#include <algorithm>

#include "convert/applesoft_listing.h"
#include "convert/hires_picture.h"
#include "convert/host_text.h"
#include "convert/integer_listing.h"
#include "convert/png_encoder.h"
#include "convert/printshop_picture.h"
#include "extract/hires_exporter.h"
#include "extract/library_pair.h"
#include "extract/printshop_exporter.h"
#include "extract/raw_exporter.h"

namespace brackwater {
namespace {

constexpr std::int32_t kShortHiresScreen = 8184;  // as BSAVE often saved a screen
constexpr std::uint16_t kHiresPageOne = 0x2000;
constexpr std::uint16_t kHiresPageTwo = 0x4000;

std::uint8_t typeBits(const FileFacts& facts) { return facts.typeByte & format::kTypeBitsMask; }

bool isHiresPicture(const FileFacts& facts) {
  if (typeBits(facts) != format::kTypeBinary || !facts.hasHeader) return false;
  std::uint16_t address = facts.header.first;
  std::uint16_t length = facts.header.second;
  return (length == kHiresPictureLength || length == kShortHiresScreen) &&
         (address == kHiresPageOne || address == kHiresPageTwo);
}

bool isPrintShopGraphic(const FileFacts& facts) {
  if (typeBits(facts) != format::kTypeBinary || !facts.hasHeader) return false;
  return facts.header.second == kPrintshopShortPicture || facts.header.second == kPrintshopLongPicture;
}

// A random-access text file: its first byte is zero, or its map has holes.
bool isRandomAccessText(const Extraction& run, const FileFacts& facts) {
  if (facts.dataLength == 0) return true;
  const TrackSectorMap& map = run.map;
  for (int position = 0; position < map.count(); ++position) {
    if (map.at(position).isNone()) return true;
  }
  return false;
}

// Bytes [begin, begin + length) of the file as plain extraction gives them:
// zeros for holes and past the map. False after a fault is reported.
bool gatherBytes(Extraction& run, std::int32_t begin, std::int32_t length, std::vector<std::uint8_t>& into) {
  into.assign(static_cast<std::size_t>(length > 0 ? length : 0), 0);
  const TrackSectorMap& map = run.map;
  constexpr std::int32_t kSector = static_cast<std::int32_t>(kSectorSize);
  for (std::int32_t at = begin; at < begin + length;) {
    int position = at / kSector;
    std::int32_t within = at % kSector;
    std::int32_t count = std::min(kSector - within, begin + length - at);
    if (position < map.count() && !map.at(position).isNone()) {
      const Sector* sector = locateSector(run.image, run.events, map.at(position));
      if (sector == nullptr) return false;
      std::copy_n(sector->data() + within, count, into.begin() + (at - begin));
    }
    at += count;
  }
  return true;
}

// Writes `bytes` as the whole output file, under a temporary name first.
bool writeWhole(Extraction& run, const OutputName& outputName, std::span<const std::uint8_t> bytes) {
  OutputFile* out = openOutput(run, outputName);
  if (out == nullptr) return true;
  bool whole = out->write(bytes.data(), bytes.size()) == bytes.size();
  if (whole) run.bytesWritten += bytes.size();
  if (!whole) run.events.output(OutputEvent::WriteFailed, outputName.view());
  return closeOutput(run, outputName, whole);
}

bool writeListing(Extraction& run, const FileFacts& facts, const OutputName& outputName) {
  ExportBuffers& buffers = run.buffers;
  std::int32_t programLength = facts.dataLength - format::kBasicHeaderLength;
  if (!gatherBytes(run, format::kBasicHeaderLength, programLength, buffers.bytes)) return false;
  buffers.text.clear();
  ListingResult result = typeBits(facts) == format::kTypeApplesoft
                             ? appendApplesoftListing(buffers.bytes, buffers.text)
                             : appendIntegerListing(buffers.bytes, buffers.text);
  if (!result.complete()) {
    run.events.listingStopped(outputName.view(), describeListingEnd(result.end), result.stopOffset,
                              static_cast<int>(result.lineCount), result.lastLineNumber);
  }
  const auto* text = reinterpret_cast<const std::uint8_t*>(buffers.text.data());
  return writeWhole(run, outputName, {text, buffers.text.size()});
}

bool writeText(Extraction& run, const FileFacts& facts, const OutputName& outputName) {
  ExportBuffers& buffers = run.buffers;
  if (isRandomAccessText(run, facts)) {
    // Every record, one after another: the sectors of the map without its
    // holes, every zero byte left out.
    if (!gatherBytes(run, 0, facts.spannedLength, buffers.bytes)) return false;
    std::size_t kept = convertRandomAccessText(buffers.bytes, buffers.bytes);
    return writeWhole(run, outputName, {buffers.bytes.data(), kept});
  }
  std::int32_t length = run.settings.keepTail ? facts.spannedLength : facts.dataLength;
  if (!gatherBytes(run, 0, length, buffers.bytes)) return false;
  std::size_t kept = convertSequentialText(buffers.bytes, buffers.bytes);
  return writeWhole(run, outputName, {buffers.bytes.data(), kept});
}

bool writePicture(Extraction& run, const FileFacts& facts, const OutputName& outputName, bool hires) {
  ExportBuffers& buffers = run.buffers;
  std::int32_t begin = format::kBinaryHeaderLength;
  std::int32_t length = facts.header.second;
  if (!hires) {
    if (length == kPrintshopLongPicture) begin += kPrintshopLongPictureLead;
    length = kPictureRecordSize;
  }
  if (!gatherBytes(run, begin, length, buffers.bytes)) return false;
  if (hires) {
    renderHiresPicture(buffers.bytes, buffers.picture);
  } else {
    renderPrintShopPicture(buffers.bytes, buffers.picture);
  }
  buffers.png.clear();
  if (!encodePng(buffers.picture, buffers.png)) {
    run.events.output(OutputEvent::WriteFailed, outputName.view());
    return false;
  }
  return writeWhole(run, outputName, buffers.png);
}

}  // namespace

void ReadableExporter::shapePlan(const FileFacts& facts, const RunSettings& settings, WritePlan& plan) const {
  std::uint8_t type = typeBits(facts);
  plan.form = ExportForm::Copy;
  if (isHiresPicture(facts)) {
    plan.form = ExportForm::HiresPicture;
  } else if (isPrintShopGraphic(facts)) {
    plan.form = ExportForm::PrintShopPicture;
  } else if (type == format::kTypeApplesoft || type == format::kTypeInteger) {
    plan.form = ExportForm::BasicListing;
  } else if (type == format::kTypeText) {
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
      return;
    case ExportForm::BasicListing:
      extension = ".bas";
      break;
    case ExportForm::HostText:
      extension = ".txt";
      break;
    case ExportForm::HiresPicture:
    case ExportForm::PrintShopPicture:
      extension = ".png";
      break;
  }
  plan.outputName << extension;
  plan.extensionLength = static_cast<std::uint8_t>(extension.size());
  // Readable forms are written whatever their length; an empty program or
  // text gives an empty file.
  plan.writeLength = 1;
}

bool ReadableExporter::write(Extraction& run, const FileFacts& facts, WritePlan& plan) const {
  switch (plan.form) {
    case ExportForm::Copy:
      return RawExporter().write(run, facts, plan);
    case ExportForm::BasicListing:
      return writeListing(run, facts, plan.outputName);
    case ExportForm::HostText:
      return writeText(run, facts, plan.outputName);
    case ExportForm::HiresPicture:
      return writePicture(run, facts, plan.outputName, true);
    case ExportForm::PrintShopPicture:
      return writePicture(run, facts, plan.outputName, false);
  }
  return true;
}

}  // namespace brackwater
