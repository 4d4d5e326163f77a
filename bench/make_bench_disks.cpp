// make_bench_disks DIR: writes the measurement disks full.dsk, big.dsk,
// text.dsk, pictures.dsk and shared.dsk into DIR (see bench/bench_disks.h for what each
// holds), full.dsk again as full.po, full.2mg, full.nib and full.woz, and
// the ProDOS volumes prodos.po (140 KB), hard.hdv (32 MiB) and shr.po (ten
// super hi-res pictures on 800 KB), and the NuFX
// archives files.shk (50 files) and full.sdk (full.dsk as a disk image),
// with the files of files.shk under archive-files/ to check an extraction
// against.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_disks.h"
#include "tests/container_encoders.h"
#include "tests/cpm_builder.h"
#include "tests/pascal_builder.h"

namespace {

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "make_bench_disks: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

bool writeImage(const std::string& path, const brackwater::testing::DiskBuilder& disk) {
  return writeBytes(path, disk.bytes());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_disks DIR\n");
    return 1;
  }
  const std::string dir = argv[1];
  try {
    namespace bench = brackwater::bench;
    bool written = writeImage(dir + "/full.dsk", bench::fullCatalogDisk());
    written = writeImage(dir + "/big.dsk", bench::bigFileDisk()) && written;
    written = writeImage(dir + "/text.dsk", bench::longTextDisk()) && written;
    written = writeImage(dir + "/pictures.dsk", bench::pictureDisk()) && written;
    written = writeImage(dir + "/shared.dsk", bench::sharedChainDisk()) && written;
    // The full catalog in every other container.
    namespace encode = brackwater::testing;
    const std::vector<std::uint8_t> full = bench::fullCatalogDisk().bytes();
    written = writeBytes(dir + "/full.po", encode::prodosOrderImage(full)) && written;
    written = writeBytes(dir + "/full.2mg", encode::twoImgImage(full, encode::TwoImgPayload::DosOrder)) && written;
    written = writeBytes(dir + "/full.nib", encode::nibImage(full)) && written;
    written = writeBytes(dir + "/full.woz", encode::wozImage(full, encode::WozVersion::Two)) && written;
    written = writeBytes(dir + "/prodos.po", bench::prodosFloppy()) && written;
    written = writeBytes(dir + "/hard.hdv", bench::prodosHardDisk()) && written;
    written = writeBytes(dir + "/files.shk", bench::fileArchive()) && written;
    written = writeBytes(dir + "/full.sdk", bench::diskArchive()) && written;
    written = writeBytes(dir + "/shr.po", bench::superHiresDisk()) && written;
    // A full Apple Pascal directory: 77 files of three blocks, a TEXT file
    // every fourth; and a full CP/M directory: 64 files of 1 KB, users 0 to 3.
    {
      namespace pascal = brackwater::testing::pascal;
      pascal::VolumeLayout layout;
      layout.name = "BENCH";
      for (int i = 0; i < 77; ++i) {
        std::vector<std::uint8_t> data(1536, static_cast<std::uint8_t>(i));
        bool text = i % 4 == 0;
        layout.files.push_back(pascal::file("FILE" + std::to_string(i) + (text ? ".TEXT" : ".DATA"),
                                            text ? pascal::kText : pascal::kData, data));
      }
      written = writeBytes(dir + "/pascal.po", pascal::buildVolume(layout).image) && written;
      namespace cpm = brackwater::testing::cpm;
      cpm::VolumeLayout files;
      for (int i = 0; i < 64; ++i) {
        files.files.push_back(cpm::file("FILE" + std::to_string(i) + ".DAT",
                                        std::vector<std::uint8_t>(1024, static_cast<std::uint8_t>(i)),
                                        static_cast<std::uint8_t>(i % 4)));
      }
      written = writeBytes(dir + "/cpm.dsk", cpm::buildVolume(files).image) && written;
    }
    for (const bench::ArchiveFile& file : bench::archiveFiles()) {
      std::string path = dir + "/archive-files/" + file.path;
      for (std::size_t at = path.size() - file.path.size(); at < path.size(); ++at) {
        if (path[at] == ':') path[at] = '/';
      }
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      written = writeBytes(path, file.contents) && written;
    }
    return written ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_disks: %s\n", error.what());
    return 1;
  }
}
