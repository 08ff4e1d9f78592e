#pragma once
// A fixed-size single-producer / single-consumer ring: one thread pushes, one pops, no locks.
#include <array>
#include <atomic>
#include <cstddef>

namespace velmora {

template <class T, std::size_t N>
class SpscRing {
  static_assert((N & (N - 1)) == 0, "ring size must be a power of two");

 public:
  /// Producer side. False when full.
  bool Push(const T& item) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == N) return false;
    items_[head & (N - 1)] = item;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  /// Consumer side. False when empty.
  bool Pop(T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (head_.load(std::memory_order_acquire) == tail) return false;
    item = items_[tail & (N - 1)];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

 private:
  std::array<T, N> items_{};
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace velmora
