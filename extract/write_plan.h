#pragma once

#include <cstdint>

#include "host/bounded_text.h"
#include "report/run_settings.h"
#include "fs/file_entry.h"

namespace brackwater {

// A name prefix of up to 255 characters, the folders of a path, a file name
// of up to 30, the ":deleted" or "#rsrc" mark, an extension such as ".HIRES"
// and a "~N" that keeps it apart from an earlier file of the same name.
using OutputName = BoundedText<255 + kPathLength + 30 + 8 + 6 + 8>;

// The form an exporter writes a file in.
enum class ExportForm : std::uint8_t { Copy, BasicListing, HostText, HiresPicture, PrintShopPicture };

// What an exporter is to produce for one file.
struct WritePlan {
  OutputName outputName;         // host path of the output file
  std::int32_t writeLength = 0;  // bytes to write; 0 or less writes nothing
  std::int32_t skipBytes = 0;    // bytes of the first sector left out
  bool evenIfEmpty = false;      // a file without data is still written, empty
  ExportForm form = ExportForm::Copy;
  // The extension the exporter put after the name (".bas", ".HIRES"), whose
  // length this is: a "~N" that keeps names apart goes before it.
  std::uint8_t extensionLength = 0;
};

// A host name that cannot be written as it is: one of blanks (empty) under
// EXPORT, or "." and "..", which name folders. Gives the name to write
// instead ("_", "__"), or nothing when the host name serves.
std::string_view substituteHostName(std::string_view hostName, const RunSettings& settings);

// The plan of a plain copy: the file's true length (or every sector it spans
// under KEEPTAIL), less the 4-byte header of a binary file under DROPHEADER,
// under the prefixed host name.
WritePlan planCopy(const FileEntry& facts, const RunSettings& settings);

}  // namespace brackwater
