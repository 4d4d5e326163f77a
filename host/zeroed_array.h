#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace brackwater {

// N values of T, all zero from the start. Large ones come as pages the
// system hands over already zeroed, so an array that is mostly never
// touched costs nothing to make. T is a plain aggregate of numbers.
template <typename T, std::size_t N>
class ZeroedArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  ZeroedArray() : items_(static_cast<T*>(std::calloc(N, sizeof(T)))) {
    if (!items_) throw std::bad_alloc();
  }
  T& operator[](std::size_t index) { return items_[index]; }
  const T& operator[](std::size_t index) const { return items_[index]; }
  T* data() { return items_.get(); }
  const T* data() const { return items_.get(); }
  T* begin() { return items_.get(); }
  T* end() { return items_.get() + N; }
  static constexpr std::size_t size() { return N; }

 private:
  struct Free {
    void operator()(T* items) const { std::free(items); }
  };
  std::unique_ptr<T[], Free> items_;
};

}  // namespace brackwater
