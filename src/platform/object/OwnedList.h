#pragma once
// An ordered list of owned objects: std::vector<std::unique_ptr<T>> in 16 bytes, with room for
// one element inside. Most scene objects have one behaviour and no children, and a city has
// some twenty thousand of them: a list of one needs no block of its own.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace velmora {

template <class T>
class OwnedList {
 public:
  using value_type = std::unique_ptr<T>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  OwnedList() noexcept { new (&one_) value_type(); }
  OwnedList(OwnedList&& o) noexcept { TakeFrom(o); }
  OwnedList& operator=(OwnedList&& o) noexcept {
    if (this != &o) {
      clear();
      one_.~value_type();
      TakeFrom(o);
    }
    return *this;
  }
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() {
    clear();
    one_.~value_type();
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  value_type& operator[](size_t i) { return data()[i]; }
  const value_type& operator[](size_t i) const { return data()[i]; }
  value_type& front() { return data()[0]; }
  const value_type& front() const { return data()[0]; }
  value_type& back() { return data()[size_ - 1]; }
  const value_type& back() const { return data()[size_ - 1]; }

  void push_back(value_type v) {
    if (size_ == cap_) Grow(cap_ < 4 ? 4 : cap_ * 2);
    if (inline_()) {
      one_ = std::move(v);
    } else {
      new (many_ + size_) value_type(std::move(v));
    }
    ++size_;
  }
  iterator insert(const_iterator pos, value_type v) {
    const size_t at = size_t(pos - begin());
    push_back(std::move(v));
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  iterator erase(const_iterator pos) {
    const size_t at = size_t(pos - begin());
    std::move(begin() + at + 1, end(), begin() + at);
    PopBack();
    return begin() + at;
  }
  /// Ends every element, first to last (each still in the list while it ends, as a vector's
  /// clear leaves it), and gives back the block.
  void clear() {
    value_type* d = data();
    for (size_t i = 0; i < size_; ++i) d[i].~value_type();
    if (!inline_()) {
      ::operator delete(many_);
      cap_ = 1;
      new (&one_) value_type();
    } else if (size_) {
      new (&one_) value_type();
    }
    size_ = 0;
  }
  /// Gives back the room past the last element (a list that is built once and then kept).
  void shrink_to_fit() {
    if (!inline_() && cap_ > size_) Grow(size_);
  }

 private:
  bool inline_() const { return cap_ == 1; }
  value_type* data() { return inline_() ? &one_ : many_; }
  const value_type* data() const { return inline_() ? &one_ : many_; }

  void TakeFrom(OwnedList& o) noexcept {
    if (o.inline_()) {
      new (&one_) value_type(std::move(o.one_));
    } else {
      many_ = o.many_;
      new (&o.one_) value_type();
    }
    size_ = o.size_;
    cap_ = o.cap_;
    o.size_ = 0;
    o.cap_ = 1;
  }
  void PopBack() {
    --size_;
    if (inline_())
      one_.reset();
    else
      many_[size_].~value_type();
  }
  // To a block of newCap (at least two: one fits inside), or inside when one or none is left.
  void Grow(size_t newCap) {
    value_type* from = data();
    const bool wasInline = inline_();
    if (newCap <= 1) {
      if (wasInline) return;
      value_type keep = size_ ? std::move(from[0]) : value_type();
      for (size_t i = 0; i < size_; ++i) from[i].~value_type();
      ::operator delete(from);
      new (&one_) value_type(std::move(keep));
      cap_ = 1;
      return;
    }
    auto* to = static_cast<value_type*>(::operator new(newCap * sizeof(value_type)));
    for (size_t i = 0; i < size_; ++i) {
      new (to + i) value_type(std::move(from[i]));
      from[i].~value_type();
    }
    if (!wasInline) ::operator delete(from);
    many_ = to;
    cap_ = uint32_t(newCap);
  }

  union {
    value_type one_;    // while cap_ == 1
    value_type* many_;  // otherwise
  };
  uint32_t size_ = 0;
  uint32_t cap_ = 1;
};

}  // namespace velmora
