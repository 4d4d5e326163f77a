#include "app/run_driver.h"

#include <memory>
#include <span>

#include "app/command_line.h"
#include "app/usage_text.h"
#include "common/bounded_text.h"
#include "common/stream_slots.h"
#include "extract/catalog_entry_processor.h"
#include "extract/library_pair.h"
#include "volume/catalog_walk.h"
#include "volume/image_loader.h"
#include "volume/vtoc.h"

namespace brackwater {
namespace {

// The disk and the one track/sector map live for the whole process. Kept in
// static storage, they cost nothing until used: a fresh process finds them
// zeroed without a single write, and a run reads only what it loads.
struct VolumeState {
  DiskImage image;
  TrackSectorMap map;
};
constinit VolumeState volumeState;

// In PRINTSHOP mode the library pair is deleted and appended to; neither of
// its files may be the disk image itself.
bool libraryPairSparesImage(const RunSettings& settings, Console& console, FileSystem& files) {
  if (!settings.printShop) return true;
  std::optional<FileIdentity> image = files.identify(settings.imageName.c_str());
  for (const std::string* path : {&settings.nameFilePath, &settings.dataFilePath}) {
    std::optional<FileIdentity> member = files.identify(path->c_str());
    if (*path == settings.imageName || (image && member && *image == *member)) {
      Message message;
      message << "The Printshop library file \"" << *path << "\" would replace the disk image \""
              << settings.imageName << "\"; nothing was done.\n";
      console.write(message.view());
      return false;
    }
  }
  return true;
}

bool runVolume(const RunSettings& settings, Console& console, FileSystem& files, StreamSlots& slots) {
  VolumeState* state = &volumeState;
  Extraction run{settings, state->image, state->map, console, files, slots, std::nullopt};
  if (!loadDiskImage({settings.imageName, settings.verbose, files, console, slots}, state->image,
                     run.imageIdentity)) {
    return false;
  }
  if (!checkVolume(state->image, console, settings.verbose)) return false;
  if (settings.printShop) removeLibraryPair(files, settings);
  return walkCatalog(state->image, console, settings.verbose,
                     [&run](const CatalogEntry& entry) { return processCatalogEntry(run, entry); });
}

}  // namespace

int runProgram(int argumentCount, const char* const* arguments, Console& console, FileSystem& files) {
  std::span<const char* const> options(arguments + 1, argumentCount > 1 ? argumentCount - 1 : 0);
  if (options.empty()) {
    console.write(kUsageText);
    return kExitUsage;
  }
  if (options[0][0] == '?') console.write(kUsageText);

  RunSettings settings;
  if (parseCommandLine(options, console, settings) != ParseOutcome::Ready) return kExitUsage;
  if (!libraryPairSparesImage(settings, console, files)) return kExitUsage;

  StreamSlots slots;
  bool succeeded = runVolume(settings, console, files, slots);
  if (succeeded && settings.verbose) console.write("Done!\n");
  slots.closeOpenFiles();
  return succeeded ? kExitSuccess : kExitVolumeFailed;
}

}  // namespace brackwater
