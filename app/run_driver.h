#pragma once

#include "archive/archive.h"
#include "host/console.h"
#include "host/file_system.h"
#include <functional>

#include "app/run_settings.h"
#include "extract/extraction.h"
#include "fs/volume.h"
#include "image/block_image.h"
#include "image/image_loader.h"

namespace brackwater {

enum ExitStatus : int {
  kExitSuccess = 0,       // the volume run succeeded
  kExitUsage = 10,        // no option, no image name, or input refused
  kExitVolumeFailed = 20  // the volume run failed
};

// One entry of the volume: its facts, its output, and last its listing
// line. Deleted and unused entries are passed over, and so is a file that
// holds no data at all. False when the run must end.
bool processEntry(Extraction& run, VolumeEntry& entry);
bool processDeletedEntry(Extraction& run, VolumeEntry& entry);

// What reading one image needs beyond the settings: the disk, what it came
// in, its blocks and its archives. The keyword run keeps one in static
// storage; each image the commands read at once has its own.
struct ImageReading {
  DiskImage& image;
  ContainerTracks& tracks;
  BlockImage& blocks;
  Archives& archives;
};

// Owns the parts of an ImageReading.
struct ImageReadingRoom {
  DiskImage image;
  ContainerTracks tracks;
  BlockImage blocks;
  Archives archives;
  ImageReading reading() { return {image, tracks, blocks, archives}; }
};

// What a command asks of a run beyond the settings.
struct RunChoices {
  // Which live entries the run takes (every one when null); an entry left
  // out is neither listed nor written.
  FunctionRef<bool(const FileEntry&)>* wanted = nullptr;
  ListingHook* listingHook = nullptr;
  bool depthFirst = false;  // a directory's entries right after its own
  CatalogRules rules = CatalogRules::Original;
};

// The volume of the image `settings` names, read with the run's steps:
// loaded, walked, written and checked. True when the run got through.
bool readImage(const RunSettings& settings, RunEvents& events, FileSystem& files, ImageReading reading,
               const RunChoices& choices);

// One whole run of the program: `arguments` as the host passes them, the
// first being the program's own path. Prints through `console`, reaches
// files through `files`, and returns the exit status. With JSON the document
// goes to `console` and the verbose steps to `steps` (none if null).
// What the commands need of the host beyond the consoles and the files
// (see CommandHost); a run without it reads one image at a time and no
// standard input.
struct CommandExtras {
  std::function<std::unique_ptr<FileSystem>()> makeFiles;
  int cores = 0;  // 0: as many as the host has
  std::function<bool(std::vector<std::uint8_t>& bytes, std::string& reason)> readStandardInput;
};

int runProgram(int argumentCount, const char* const* arguments, Console& console, FileSystem& files,
               Console* steps = nullptr, const CommandExtras* extras = nullptr);

}  // namespace brackwater
