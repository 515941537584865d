#pragma once
// Program-wide values a fixture relies on or changes. A fixture sets every value its tests rely on
// through Set (or keeps one it only changes through Keep); when the fixture ends, each value gets
// back what it held before, the last kept first. A test then finds the same state whether it runs
// alone, first or after any other test of its process.
#include <atomic>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorra_test {

class ProgramState {
 public:
  ProgramState() = default;
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;
  ~ProgramState() { Restore(); }

  // Remembers what `value` holds now, to be put back when the fixture ends.
  template <typename T>
  void Keep(T& value)
  {
    if constexpr (std::is_array_v<T>) {
      static_assert(std::is_trivially_copyable_v<T>, "an array of plain values");
      std::vector<unsigned char> saved(sizeof(T));
      std::memcpy(saved.data(), &value, sizeof(T));
      restore_.push_back([&value, saved = std::move(saved)] { std::memcpy(&value, saved.data(), sizeof(T)); });
    } else if constexpr (IsAtomic<T>::value) {
      restore_.push_back([&value, saved = value.load()] { value.store(saved); });
    } else {
      restore_.push_back([&value, saved = value] { value = saved; });
    }
  }

  // Keeps `value` and gives it `now` for the test.
  template <typename T, typename U>
  void Set(T& value, U&& now)
  {
    Keep(value);
    value = std::forward<U>(now);
  }

  // Puts every kept value back, the last kept first (also done when the fixture ends).
  void Restore()
  {
    while (!restore_.empty()) {
      restore_.back()();
      restore_.pop_back();
    }
  }

 private:
  template <typename T>
  struct IsAtomic : std::false_type {};
  template <typename T>
  struct IsAtomic<std::atomic<T>> : std::true_type {};

  std::vector<std::function<void()>> restore_;
};

}  // namespace quorra_test
