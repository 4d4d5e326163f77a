/*
 * Formats a ProDOS catalog as text lines: a heading, one line per entry, the totals and the path.
 * The heading and every entry line go through columns, so their fields line up; dates and subtypes
 * are made into strings first.
 */
#include "fs/prodos/catalog_text.h"

#include <cstdio>

#include "fs/prodos/file_types.h"
#include "fs/prodos/format.h"

namespace brackwater::prodos {

namespace {

std::string columns(char lock, const std::string& name, const std::string& type, const std::string& blocks,
                    const std::string& modified, const std::string& created, const std::string& eof,
                    const std::string& subtype) {
  char line[160];
  // Fields have fixed widths; a name longer than 15 pushes the later fields right, and snprintf
  // cuts anything past 159 characters.
  std::snprintf(line, sizeof line, "%c%-15s %-4s%7s  %-15s  %-15s %8s  %s", lock, name.c_str(), type.c_str(),
                blocks.c_str(), modified.c_str(), created.c_str(), eof.c_str(), subtype.c_str());
  std::string text = line;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

std::string catalogDate(const DateTime& stamp) {
  // Example: day 5, month 3, year 1986, 9:07 gives "05-MAR-86 09:07".
  if (!stamp.present || !stamp.possible || stamp.day > 31) return "<NO DATE>";
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%s-%02u %02u:%02u", unsigned{stamp.day}, kMonths[stamp.month - 1],
                unsigned{stamp.year} % 100u, unsigned{stamp.hour}, unsigned{stamp.minute});
  return text;
}

std::string catalogPathLine(const std::string& volumeName, const std::vector<std::string>& path) {
  std::string line = "/" + volumeName;
  // Example: volume "WORK" with path {"SUB", "NOTES"} gives "/WORK/SUB/NOTES".
  for (const std::string& name : path) line += "/" + name;
  return line;
}

std::string catalogHeading() {
  return columns(' ', "NAME", "TYPE", "BLOCKS", "MODIFIED", "CREATED", "ENDFILE", "SUBTYPE");
}

std::string catalogLine(const Entry& entry) {
  char subtype[16] = "";
  // Type 0x04 shows its aux type in decimal after R=, directories show none, and other types show
  // it in hex: aux 0x2000 gives "A=$2000".
  if (entry.fileType == 0x04) {
    std::snprintf(subtype, sizeof subtype, "R=%4u", unsigned{entry.auxType});
  } else if (entry.fileType != format::kDirectoryFileType) {
    std::snprintf(subtype, sizeof subtype, "A=$%04X", unsigned{entry.auxType});
  }
  return columns(entry.locked() ? '*' : ' ', entry.name, fileTypeAbbreviation(entry.fileType),
                 std::to_string(entry.blocksUsed), catalogDate(entry.modified), catalogDate(entry.created),
                 std::to_string(entry.eof), subtype);
}

std::string catalogTotals(std::uint32_t freeBlocks, std::uint32_t totalBlocks) {
  // More free blocks than total gives 0 used rather than wrapping; 100 free of 280 gives 180 used.
  const std::uint32_t used = freeBlocks > totalBlocks ? 0 : totalBlocks - freeBlocks;
  char line[96];
  std::snprintf(line, sizeof line, "BLOCKS FREE:%5u     BLOCKS USED:%5u     TOTAL BLOCKS:%5u", freeBlocks, used,
                totalBlocks);
  return line;
}

}  // namespace brackwater::prodos
