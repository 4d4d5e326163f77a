/*
 * Writes plain copies: RawExporter::write opens the output, writeChunks copies the planned bytes
 * from the run's reader, and a comment trailer carrying the file's listing or catalog line follows
 * unless NOCOMMENT is set or the file is a resource fork.
 */
#include "extract/raw_exporter.h"

#include "convert/host_text.h"

namespace brackwater {
bool writeChunks(Extraction& run, const FileEntry& facts, WritePlan& plan, OutputFile& out) {
  FileReader& reader = *run.reader;
  bool convert = run.settings.convertText && facts.kind.text;
  const std::int32_t pieceSize = reader.chunkSize();
  std::uint8_t converted[FileReader::kLargestChunk];
  for (int piece = 0; plan.writeLength > 0; ++piece) {
    const std::uint8_t* source = reader.chunk(piece);
    if (source == nullptr) return false;
    // Only the first chunk skips the header; with 256-byte chunks, a skip of 4 and 8,192 to write,
    // chunk 0 gives 252 bytes, chunks 1 to 31 give 256 each, and chunk 32 the last 4.
    std::int32_t begin = piece == 0 ? plan.skipBytes : 0;
    std::int32_t length = pieceSize - begin;
    if (plan.writeLength < length) length = plan.writeLength;
    const std::uint8_t* chunk = source + begin;
    std::size_t size = static_cast<std::size_t>(length);
    if (convert) {
      convertSequentialText({chunk, size}, converted);
      chunk = converted;
    }
    if (out.write(chunk, size) != size) {
      reportWriteFailure(run, plan.outputName.view());
      return false;
    }
    run.output.bytesWritten += size;
    // The loop ends when this reaches 0; a planned length of 0 or less writes nothing and
    // succeeds.
    plan.writeLength -= length;
  }
  return true;
}

bool RawExporter::write(Extraction& run, const FileEntry& facts, WritePlan& plan) const {
  OutputFile* out = openOutput(run, plan.outputName);
  // An output that will not open counts as handled, and the walk goes on.
  if (out == nullptr) return true;
  OutputName outputName = plan.outputName;
  bool whole = writeChunks(run, facts, plan, *out) &&
               (run.settings.noComment || facts.isResourceFork || writeCommentTrailer(run, outputName, facts, *out));
  return closeOutput(run, outputName, whole);
}

bool writeCommentTrailer(Extraction& run, const OutputName& outputName, const FileEntry& facts, OutputFile& out) {
  if (facts.form == CatalogForm::Dos) return writeCommentTrailer(run, outputName, listingLineOf(facts).view(), out);
  return writeCommentTrailer(run, outputName, prodosCatalogLine(facts).view(), out);
}

bool writeCommentTrailer(Extraction& run, const OutputName& outputName, std::string_view listingLine,
                         OutputFile& out) {
  // Five bytes beyond the line's capacity hold the 0x1A and the two CR LF pairs.
  BoundedText<CatalogText::kCapacity + 5> trailer;
  trailer << '\x1A' << "\r\n" << listingLine << "\r\n";
  if (out.write(reinterpret_cast<const std::uint8_t*>(trailer.c_str()), trailer.size()) == trailer.size()) {
    run.output.bytesWritten += trailer.size();
    return true;
  }
  reportWriteFailure(run, outputName.view());
  return false;
}

}  // namespace brackwater
