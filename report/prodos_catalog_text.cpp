#include "report/prodos_catalog_text.h"

#include <cstdio>
#include <string_view>

namespace brackwater {
namespace {

constexpr std::uint8_t kTextType = 0x04;
constexpr std::uint8_t kDirectoryType = 0x0F;

CatalogText columns(char lock, std::string_view name, std::string_view type, std::string_view blocks,
                    std::string_view modified, std::string_view created, std::string_view eof,
                    std::string_view subtype) {
  char line[160];
  std::snprintf(line, sizeof line, "%c%-15.*s %-4.*s%7.*s  %-15.*s  %-15.*s %8.*s  %.*s", lock,
                static_cast<int>(name.size()), name.data(), static_cast<int>(type.size()), type.data(),
                static_cast<int>(blocks.size()), blocks.data(), static_cast<int>(modified.size()), modified.data(),
                static_cast<int>(created.size()), created.data(), static_cast<int>(eof.size()), eof.data(),
                static_cast<int>(subtype.size()), subtype.data());
  std::string_view text = line;
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return CatalogText(text);
}

constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

}  // namespace

CatalogText prodosCatalogDate(const DateStamp& stamp) {
  if (!stamp.present || stamp.month < 1 || stamp.month > 12 || stamp.day > 31) return CatalogText("<NO DATE>");
  char text[32];
  std::snprintf(text, sizeof text, "%02u-%s-%02u %02u:%02u", unsigned{stamp.day}, kMonths[stamp.month - 1],
                unsigned{stamp.year} % 100u, unsigned{stamp.hour}, unsigned{stamp.minute});
  return CatalogText(text);
}

CatalogText prodosCatalogHeading() {
  return columns(' ', "NAME", "TYPE", "BLOCKS", "MODIFIED", "CREATED", "ENDFILE", "SUBTYPE");
}

CatalogText prodosCatalogLine(const FileEntry& entry) {
  char subtype[16] = "";
  if (entry.fileType == kTextType) {
    std::snprintf(subtype, sizeof subtype, "R=%4u", unsigned{entry.auxType});
  } else if (entry.fileType != kDirectoryType) {
    std::snprintf(subtype, sizeof subtype, "A=$%04X", unsigned{entry.auxType});
  }
  char blocks[16];
  char eof[16];
  std::snprintf(blocks, sizeof blocks, "%u", unsigned{entry.blocksUsed});
  std::snprintf(eof, sizeof eof, "%u", unsigned{entry.eof});
  return columns(entry.locked ? '*' : ' ', entry.shownName.view(), entry.typeLetters, blocks,
                 prodosCatalogDate(entry.modified).view(), prodosCatalogDate(entry.created).view(), eof, subtype);
}

CatalogText prodosCatalogTotals(std::uint32_t freeBlocks, std::uint32_t totalBlocks) {
  const std::uint32_t used = freeBlocks > totalBlocks ? 0 : totalBlocks - freeBlocks;
  char line[96];
  std::snprintf(line, sizeof line, "BLOCKS FREE:%5u     BLOCKS USED:%5u     TOTAL BLOCKS:%5u", freeBlocks, used,
                totalBlocks);
  return CatalogText(line);
}

}  // namespace brackwater
