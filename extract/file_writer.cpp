/*
 * Copies one catalog file's bytes from the disk image to the host, in the order of the run's
 * track/sector map. writeOutputFile first decides whether the file is written at all and whether
 * the output would replace the disk image. It then either opens a plain stream or hands the file
 * to writePicture, which feeds the library pair. Both paths share writeChunks for the bytes and
 * finishOutput for the flush, and both hold the open stream in run.slots.outputStream. The comment
 * trailer goes in through a second, appending open after the data stream is closed.
 */
#include "extract/file_writer.h"

#include "extract/picture_filters.h"

namespace brackwater {
namespace {

constexpr std::size_t kBinaryHeaderLength = 4;
// writeChunks points at this shared sector for positions past the map or marked none, so holes and
// lengths beyond the map come out as zeros.
const Sector kZeroSector{};  // stands in for holes and positions past the map

void sayAboutFile(Console& console, std::string_view before, const OutputName& name, std::string_view after) {
  Message message;
  message << before << name.view() << after;
  console.write(message.view());
}

bool isWritten(const RunSettings& settings, std::uint8_t typeByte, const FileName& fixedName,
               const WritePlan& plan) {
  if (!settings.dumpFiles) return false;
  if (settings.textFilesOnly && !isTextFile(typeByte)) return false;
  if (fixedName.empty()) return false;
  // A planned length of zero or below writes nothing, so an empty file gets no output at all.
  return plan.writeLength > 0;
}

// The output would replace the very file the disk is being read from.
bool isTheDiskImage(Extraction& run, const OutputName& outputName) {
  if (!run.imageIdentity) return false;
  std::optional<FileIdentity> output = run.files.identify(outputName.c_str());
  return output && *output == *run.imageIdentity;
}

// Apple II text to host text: bit 7 cleared, carriage returns to line feeds.
void convertText(const std::uint8_t* from, std::size_t length, std::uint8_t* into) {
  for (std::size_t i = 0; i < length; ++i) {
    // Bit 7 is cleared first, so both 0x8D and 0x0D become a line feed, and 0xFF becomes 0x7F.
    std::uint8_t c = from[i] & 0x7F;
    into[i] = c == 0x0D ? 0x0A : c;
  }
}

// The write loop: one chunk per map position, until the planned length is
// written. Fails after a message when a sector is off the disk or the stream
// refuses bytes.
bool writeChunks(Extraction& run, WritePlan& plan, std::uint8_t typeByte, OutputFile& out) {
  const TrackSectorMap& map = run.map;
  bool convert = run.settings.convertText && isTextFile(typeByte);
  std::uint8_t converted[kSectorSize];
  for (int position = 0; plan.writeLength > 0; ++position) {
    const Sector* source = &kZeroSector;
    if (position < map.count() && !map.at(position).isNone()) {
      source = locateSector(run.image, run.console, map.at(position));
      if (source == nullptr) return false;
    }
    std::size_t begin = 0;
    std::int32_t length = static_cast<std::int32_t>(kSectorSize);
    // Only the first chunk skips the 4-byte header, and the flag is cleared so later sectors start
    // at 0. For example, 600 bytes after the header come out as 252 from the first sector, then
    // 256, then 92.
    if (plan.skipHeader) {
      plan.skipHeader = false;
      begin = kBinaryHeaderLength;
      length -= static_cast<std::int32_t>(kBinaryHeaderLength);
      // A PRINTSHOP picture of the long length also skips its lead bytes in the first sector, and
      // the lead is taken off the planned length as well.
      if (run.settings.printShop && plan.writeLength == kPrintshopLongPicture) {
        begin += kPrintshopLongPictureLead;
        length -= kPrintshopLongPictureLead;
        plan.writeLength -= kPrintshopLongPictureLead;
      }
    }
    if (plan.writeLength < length) length = plan.writeLength;
    const std::uint8_t* chunk = source->data() + begin;
    std::size_t size = static_cast<std::size_t>(length);
    if (convert) {
      convertText(chunk, size, converted);
      chunk = converted;
    }
    if (out.write(chunk, size) != size) {
      sayAboutFile(run.console, "Error while writing data to \"", plan.outputName, "\".\n");
      return false;
    }
    plan.writeLength -= length;
  }
  return true;
}

// Flushes and closes the data stream; bytes that never reached the file are
// a write failure like any other.
bool finishOutput(Extraction& run, const OutputName& outputName) {
  // The slot is emptied whether or not finish succeeded, so it never keeps a finished stream.
  bool stored = run.slots.outputStream->finish();
  run.slots.outputStream.reset();
  if (!stored) sayAboutFile(run.console, "Error while writing data to \"", outputName, "\".\n");
  return stored;
}

// PRINTSHOP mode: the picture goes into the library pair, with its name
// record, or neither does.
bool writePicture(Extraction& run, WritePlan& plan, std::uint8_t typeByte, const NameRecord& nameRecord) {
  LibraryPairPicture picture;
  switch (openLibraryPair(run.files, run.settings, nameRecord, picture)) {
    case PairOpening::CannotOpen:
      sayAboutFile(run.console, "Unable to open file \"", plan.outputName, "\".\n");
      // An unopened pair is reported but returns true, so the walk goes on; a name record that
      // cannot be stored ends the run.
      return true;
    case PairOpening::CannotStoreName:
      sayAboutFile(run.console, "Error while writing data to \"", plan.outputName, "\".\n");
      return false;
    case PairOpening::Opened:
      break;
  }
  run.slots.outputStream = std::move(picture.dataFile);
  // A short picture is written at the library's record size rather than its own length.
  if (plan.writeLength == kPrintshopShortPicture) plan.writeLength = kPictureRecordSize;
  if (writeChunks(run, plan, typeByte, *run.slots.outputStream) && finishOutput(run, plan.outputName)) {
    return true;
  }
  // On either failure the stream is dropped and the picture taken back, so neither the data nor
  // its name record stays in the pair.
  run.slots.outputStream.reset();
  takeBackPicture(run.files, run.settings, picture);
  return false;
}

}  // namespace

bool writeOutputFile(Extraction& run, WritePlan& plan, std::uint8_t typeByte, const FileName& fixedName,
                     const ListingLine& listingLine, const NameRecord& nameRecord) {
  Console& console = run.console;
  bool verbose = run.settings.verbose;
  if (!isWritten(run.settings, typeByte, fixedName, plan)) {
    if (verbose) sayAboutFile(console, "Not writing \"", plan.outputName, "\".\n");
    return true;
  }
  if (!run.settings.printShop && isTheDiskImage(run, plan.outputName)) {
    sayAboutFile(console, "Not writing \"", plan.outputName, "\": it is the disk image being read.\n");
    return true;
  }
  if (verbose) sayAboutFile(console, "Opening output file \"", plan.outputName, "\".\n");
  if (run.settings.printShop) return writePicture(run, plan, typeByte, nameRecord);

  run.slots.outputStream = run.files.openForWriting(plan.outputName.c_str(), WriteMode::Replace);
  if (!run.slots.outputStream) {
    sayAboutFile(console, "Unable to open file \"", plan.outputName, "\".\n");
    return true;
  }
  OutputName outputName = plan.outputName;
  if (!writeChunks(run, plan, typeByte, *run.slots.outputStream)) return false;
  if (!finishOutput(run, outputName)) return false;
  // The trailer is appended only after the data stream has been finished and released.
  if (!run.settings.noComment) appendCommentTrailer(run, outputName, listingLine);
  return true;
}

void appendCommentTrailer(Extraction& run, const OutputName& outputName, const ListingLine& listingLine) {
  run.slots.outputStream = run.files.openForWriting(outputName.c_str(), WriteMode::Append);
  if (!run.slots.outputStream) return;
  BoundedText<ListingLine::kCapacity + 5> trailer;
  trailer << '\x1A' << "\r\n" << listingLine.view() << "\r\n";
  run.slots.outputStream->write(reinterpret_cast<const std::uint8_t*>(trailer.c_str()), trailer.size());
  run.slots.outputStream->finish();
  run.slots.outputStream.reset();
}

}  // namespace brackwater
