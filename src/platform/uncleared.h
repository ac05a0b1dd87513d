#pragma once
// Room for bytes that are always written before they are read (a read
// buffer, a batch of records): a vector with this allocator leaves new
// elements as they come instead of clearing them, so a large buffer costs
// only the pages a run actually uses.
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kal {

template <class T>
struct Uncleared : std::allocator<T> {
  using value_type = T;
  Uncleared() = default;
  template <class U>
  Uncleared(const Uncleared<U>&) noexcept {}
  template <class U>
  struct rebind {
    using other = Uncleared<U>;
  };
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using UnclearedVector = std::vector<T, Uncleared<T>>;

}  // namespace kal
