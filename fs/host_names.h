#pragma once

// Names from a volume or an archive as host file and folder names. A
// damaged entry, or an archive made anywhere, may hold any name: the
// characters a host path cannot hold in a name become '_', and a folder
// name that would be the folder itself or its parent, or none, is no
// folder's.

#include <algorithm>
#include <string_view>

#include "fs/file_entry.h"

namespace brackwater {

inline bool unsafeInHostName(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || c == '/' || c == '\\' || c == ':' || byte == 0x7F;
}

inline bool hostSafe(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), unsafeInHostName);
}

template <std::size_t N>
void appendHostName(BoundedText<N>& into, std::string_view name, bool folder) {
  if (folder && (name.empty() || name == "." || name == "..")) {
    into << (name == ".." ? "__" : "_");
    return;
  }
  if (std::none_of(name.begin(), name.end(), unsafeInHostName)) {
    into << name;
    return;
  }
  for (char c : name) into << (unsafeInHostName(c) ? '_' : c);
}

}  // namespace brackwater
