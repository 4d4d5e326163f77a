/*
 * Takes anonymous private pages from mmap for the room and gives them back with munmap. A move
 * hands the mapping over and leaves the source empty, so each mapping is unmapped by one owner
 * only.
 */
#include "host/zeroed_room.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace brackwater {

ZeroedRoom::ZeroedRoom(std::size_t bytes) {
  // A size of zero maps nothing and leaves the room empty with a null pointer.
  if (bytes == 0) return;
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  bytes_ = static_cast<std::uint8_t*>(pages);
  size_ = bytes;
}

ZeroedRoom::~ZeroedRoom() { release(); }

ZeroedRoom::ZeroedRoom(ZeroedRoom&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ZeroedRoom& ZeroedRoom::operator=(ZeroedRoom&& other) noexcept {
  if (this != &other) {
    // The pages this room already holds are unmapped before the other's are taken over.
    release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void ZeroedRoom::release() {
  if (bytes_ != nullptr) ::munmap(bytes_, size_);
  bytes_ = nullptr;
  size_ = 0;
}

}  // namespace brackwater
