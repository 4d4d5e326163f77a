/*
 * Turns one catalog entry into its listing line and, when the settings ask, its written file.
 * Unused and deleted entries end early. Otherwise the track/sector map is built, the listing line
 * is completed from the file's header, and the write plan is computed, named and filtered before
 * the file is written. The line is printed only after every one of those steps succeeded.
 */
#include "extract/catalog_entry_processor.h"

#include "extract/file_writer.h"
#include "extract/library_pair.h"
#include "extract/listing_line.h"
#include "extract/picture_filters.h"
#include "extract/write_plan.h"

namespace brackwater {

bool processCatalogEntry(Extraction& run, const CatalogEntry& entry) {
  // Unused entries return before any name is computed, so they print nothing even in verbose mode.
  if (entry.kind() == CatalogEntry::Kind::Unused) return true;
  Console& console = run.console;
  bool verbose = run.settings.verbose;
  FileName shownName = catalogName(entry);
  FileName hostName = fixedName(shownName);
  NameRecord nameRecord = nameRecordOf(shownName);

  if (entry.kind() == CatalogEntry::Kind::Deleted) {
    if (verbose) {
      Message message;
      message << "Ignoring deleted file: \"" << shownName.view() << "\"\n";
      console.write(message.view());
    }
    return true;
  }

  ListingLine line = startListingLine(entry, shownName);
  if (verbose) {
    Message message;
    message << "\nFixed file name is \"" << hostName.view() << "\".\n";
    console.write(message.view());
  }
  if (!buildTrackSectorMap(run.map, run.image, console, verbose, entry.firstList())) return false;
  // An empty map is no failure: the entry is passed over without a listing line or output.
  if (run.map.isEmpty()) return true;

  std::uint8_t typeByte = entry.typeByte();
  HeaderWords words;
  WritePlan plan;
  if (!completeListingLine(line, typeByte, run.map, run.image, console, words)) return false;
  if (!computeWritePlan(typeByte, words, run.map, run.image, console, run.settings, plan)) return false;
  plan.outputName << run.settings.namePrefix << hostName.view();
  applyPictureFilters(plan, typeByte, run.settings);
  if (!writeOutputFile(run, plan, typeByte, hostName, line, nameRecord)) return false;

  Message printed;
  printed << line.view() << '\n';
  console.write(printed.view());
  return true;
}

}  // namespace brackwater
