// Errors as values: a message with the span range it is reported at.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

#include "syntax/token.hpp"

namespace tfwrap {

/// One compile error. `first` and `last` are equal for a single-span error.
struct Error {
  std::string message;
  SpanId first{};
  SpanId last{};

  static Error at(SpanId span, std::string message) {
    return Error{std::move(message), span, span};
  }
};

/// A value or the error that prevented it. A small stand-in for
/// std::expected, which the supported compilers do not all ship in C++20.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}   // NOLINT
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  [[nodiscard]] bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { assert(!ok()); return std::get<1>(v_); }
  Error&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

/// Result of a step that yields nothing but may fail.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace tfwrap

/// Evaluates `expr` (a Result); on error returns the error from the caller.
#define TFW_TRY(var, expr)                          \
  auto var##_result_ = (expr);                      \
  if (!var##_result_.ok()) return std::move(var##_result_).error(); \
  auto var = std::move(var##_result_).value()

#define TFW_CHECK(expr)                                  \
  do {                                                   \
    auto tfw_status_ = (expr);                           \
    if (!tfw_status_.ok()) return std::move(tfw_status_).error(); \
  } while (0)
