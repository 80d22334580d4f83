// A list on the C library's heap for items that are copied as bytes: what
// both libraries need of a vector, without the C++ runtime's throw helpers.
// Running out of memory is an answer (false), never an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace qelrt {

template <typename Item>
class growing_array {
  static_assert(std::is_trivially_copyable_v<Item>);

 public:
  growing_array() = default;
  growing_array(growing_array&& other) noexcept
      : items_(other.items_), size_(other.size_), capacity_(other.capacity_) {
    other.items_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  growing_array(const growing_array&) = delete;
  growing_array& operator=(const growing_array&) = delete;
  ~growing_array() { std::free(items_); }

  // Room for count items in all; false when there is no memory for it.
  bool reserve(std::size_t count) {
    if (count <= capacity_) return true;
    if (count > SIZE_MAX / sizeof(Item)) return false;
    void* grown = std::realloc(items_, count * sizeof(Item));
    if (grown == nullptr) return false;
    items_ = static_cast<Item*>(grown);
    capacity_ = count;
    return true;
  }

  bool push_back(const Item& item) {
    if (size_ == capacity_ && !reserve(capacity_ == 0 ? 8 : 2 * capacity_)) return false;
    items_[size_++] = item;
    return true;
  }

  Item* begin() const { return items_; }
  Item* end() const { return items_ + size_; }
  std::size_t size() const { return size_; }

 private:
  Item* items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace qelrt
