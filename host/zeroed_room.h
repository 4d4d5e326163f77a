#pragma once

// Room of any size that reads as zeros until written, taken straight from
// the system as pages: untouched pages cost nothing, and taking or giving
// back the room leaves the allocator's own tuning alone (a large block freed
// through it would make later large allocations cost a clearing each).

#include <cstddef>
#include <cstdint>

namespace brackwater {

class ZeroedRoom {
 public:
  ZeroedRoom() = default;
  explicit ZeroedRoom(std::size_t bytes);
  ~ZeroedRoom();
  ZeroedRoom(ZeroedRoom&& other) noexcept;
  ZeroedRoom& operator=(ZeroedRoom&& other) noexcept;
  ZeroedRoom(const ZeroedRoom&) = delete;
  ZeroedRoom& operator=(const ZeroedRoom&) = delete;

  std::uint8_t* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  void release();
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace brackwater
