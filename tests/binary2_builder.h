#pragma once

// Writes Binary II archives from named fields, for the tests: each file a
// 128-byte header and its data padded to 128, with GS/OS high parts, native
// names, phantoms, directories whose end of file is not 0, squeezed files
// and whatever "files to follow" count a test wants.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brackwater::testing {

struct Binary2File {
  std::string name = "FILE";
  std::uint16_t access = 0xC3;    // high byte: GS/OS
  std::uint16_t fileType = 0x06;  // high byte: GS/OS
  std::uint32_t auxType = 0;      // high word: GS/OS
  std::uint16_t storageType = 1;  // high byte: GS/OS
  std::uint32_t blocks = 1;
  std::uint16_t modifiedDate = 0, modifiedTime = 0, createdDate = 0, createdTime = 0;
  std::vector<std::uint8_t> data{};
  std::optional<std::uint32_t> eof = std::nullopt;  // unset: data's length (after squeezing)
  bool directory = false;  // file type $0F, storage type $0D, no data
  bool phantom = false;
  // Squeezed: the data are written as a stand-alone squeezed file and ".QQ"
  // is added to the name; with squeezeFlag false only the name says so.
  bool squeezed = false;
  bool squeezeFlag = true;
  std::uint8_t dataFlags = 0;  // further flags
  std::string nativeName{};
  std::uint8_t operatingSystem = 0;
  std::uint16_t nativeType = 0;
  std::optional<std::uint8_t> filesToFollow = std::nullopt;  // unset: the files after this one
  std::optional<std::uint8_t> nameLength = std::nullopt;     // unset: the name's
};

// The ProDOS date and time words.
std::uint16_t prodosDate(int year, int month, int day);
std::uint16_t prodosTime(int hour, int minute);

std::vector<std::uint8_t> buildBinary2(const std::vector<Binary2File>& files);

}  // namespace brackwater::testing
