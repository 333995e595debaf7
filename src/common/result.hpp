/*
 * Carries either a value or an error through a variant. fail() builds the Failure wrapper that a
 * Result converts from implicitly. Callers test ok() before value() or error(), since those
 * accessors only assert.
 */
#pragma once
// Explicit result values: every fallible operation answers a value or an error, never throws
// across a module boundary.
#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace nimbrel::common {

template <class E>
struct Failure {
  E error;
};

// The Failure wrapper is what tells an error apart from a value, so a Result<std::string> never
// mistakes an error text for its value.
template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}
// A string literal is stored as a std::string rather than as a pointer to the literal.
inline Failure<std::string> fail(const char* error) { return {std::string(error)}; }

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  // Any Failure whose error converts to E is accepted, so fail("text") fits a Result with the
  // default error type.
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F>>>
  Result(Failure<F> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const { assert(!ok()); return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

// Success without a value.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F>>>
  Result(Failure<F> failure) : error_(E(std::move(failure.error))), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& error() const { assert(!ok_); return error_; }

 private:
  // ok_ starts true, so a default-constructed Result<void> means success and its error stays
  // empty.
  E error_{};
  bool ok_ = true;
};

using Status = Result<void, std::string>;

}  // namespace nimbrel::common
