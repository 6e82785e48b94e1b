// Errors as values: a message with the span range it is reported at.
#pragma once

#include <cassert>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <new>
#include <type_traits>
#include <utility>

#include "syntax/token.hpp"

namespace tfwrap {

/// One compile error. `first` and `last` are equal for a single-span error.
/// Its copy, move and destruction are defined once, in error.cpp: every
/// `Result` moves or destroys an `Error` on each path, and inline they were
/// compiled again at every use (build time).
struct Error {
  std::string message;
  SpanId first{};
  SpanId last{};

  Error() = default;
  Error(std::string text, SpanId from, SpanId to);
  Error(const Error&);
  Error(Error&&) noexcept;
  Error& operator=(const Error&);
  Error& operator=(Error&&) noexcept;
  ~Error();

  /// A single-span error. Its message is taken as a view, or as pieces to
  /// join, and made into a string out of line: an error path then passes
  /// views, where a string built at each site was compiled again at each.
  static Error at(SpanId span, std::string_view message);
  static Error at(SpanId span, std::initializer_list<std::string_view> pieces);
};

/// `pieces` joined into one string (out of line, for the same reason).
[[nodiscard]] std::string join_text(std::initializer_list<std::string_view> pieces);
[[nodiscard]] std::string join_text(std::span<const std::string_view> pieces);

/// The error of a `Result`, kept on the heap: a failed step only passes a
/// pointer on, so the error path of every `TFW_TRY` is a pointer move, not
/// a string's. Out of line (error.cpp), as every `Result` type uses them.
[[nodiscard]] Error* new_error(Error&& error);
void delete_error(Error* error) noexcept;
[[nodiscard]] Error* copy_error(const Error& error);

/// An error taken from a failed `Result` to fail another with: the pointer
/// alone moves.
struct Failure {
  Error* error;
};

/// `Error::at(span, message)`, ready to fail a Result with: an error path
/// is then one call that returns a pointer, where an `Error` made there
/// took its move to the heap and its destruction, each inline (code size).
[[nodiscard, gnu::cold]] Failure fail_at(SpanId span, std::string_view message);

/// A value or the error that prevented it. A small stand-in for
/// std::expected, which the supported compilers do not all ship in C++20.
/// Kept as a plain tagged union rather than a std::variant: the core has
/// dozens of Result types, and each variant brings its visitation machinery
/// into every translation unit that moves or destroys one (build time).
template <class T>
class [[nodiscard]] Result {
 public:
  // By reference, so that a value moved in is moved once, not into a
  // parameter first.
  Result(T&& value) : value_(std::move(value)), ok_(true) {}   // NOLINT
  Result(const T& value) : value_(value), ok_(true) {}   // NOLINT
  Result(Error error) : error_(new_error(std::move(error))), ok_(false) {}  // NOLINT
  Result(Failure failure) : error_(failure.error), ok_(false) {}  // NOLINT
  Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
      : ok_(other.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(std::move(other.value_));
    } else {
      error_ = other.error_;
      other.error_ = nullptr;
    }
  }
  Result(const Result& other) : ok_(other.ok_) {
    if (ok_) {
      ::new (static_cast<void*>(&value_)) T(other.value_);
    } else {
      error_ = copy_error(*other.error_);
    }
  }
  Result& operator=(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
    if (this != &other) {
      destroy();
      ::new (static_cast<void*>(this)) Result(std::move(other));
    }
    return *this;
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      Result copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  ~Result() { destroy(); }

  [[nodiscard]] bool ok() const { return ok_; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return value_; }
  const T& value() const& { assert(ok()); return value_; }
  T&& value() && { assert(ok()); return std::move(value_); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { assert(!ok()); return *error_; }
  Error&& error() && { assert(!ok()); return std::move(*error_); }
  /// The error, for the caller's own `Result`; this one keeps none.
  Failure failure() && {
    assert(!ok());
    return Failure{std::exchange(error_, nullptr)};
  }

 private:
  void destroy() {
    if (ok_) {
      value_.~T();
    } else if (error_ != nullptr) {  // null once `failure()` passed it on
      delete_error(error_);
    }
  }

  union {
    T value_;
    Error* error_;
  };
  bool ok_;
};

/// Result of a step that yields nothing but may fail.
struct Unit {};

/// A step's success, or its error: one pointer, null on success. The
/// parser passes one on at every step, so it is kept to what a step needs:
/// a test and a pointer move, without the general Result's flag.
template <>
class [[nodiscard]] Result<Unit> {
 public:
  Result(Unit /*value*/) {}  // NOLINT
  Result(Error error) : error_(new_error(std::move(error))) {}  // NOLINT
  Result(Failure failure) : error_(failure.error) {}  // NOLINT
  Result(Result&& other) noexcept : error_(std::exchange(other.error_, nullptr)) {}
  Result(const Result& other) : error_(other.error_ ? copy_error(*other.error_) : nullptr) {}
  Result& operator=(Result&& other) noexcept {
    if (this != &other) {
      if (error_ != nullptr) delete_error(error_);
      error_ = std::exchange(other.error_, nullptr);
    }
    return *this;
  }
  Result& operator=(const Result& other) {
    if (this != &other) {
      Result copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  ~Result() {
    if (error_ != nullptr) delete_error(error_);
  }

  [[nodiscard]] bool ok() const { return error_ == nullptr; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] Unit value() const { assert(ok()); return {}; }
  Unit operator*() const { return value(); }

  const Error& error() const& { assert(!ok()); return *error_; }
  Error&& error() && { assert(!ok()); return std::move(*error_); }
  Failure failure() && {
    assert(!ok());
    return Failure{std::exchange(error_, nullptr)};
  }

 private:
  Error* error_ = nullptr;
};

using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

/// The success or error of `result` without its value, for a step that is
/// taken only to check the input (a `;`, a name, a where clause). Declared
/// inline so that it is inlined: the caller then sees what became of the
/// Result it passed, and its destruction folds away.
template <class T>
inline Status status_of(Result<T> result) {
  if (!result.ok()) return std::move(result).failure();
  return ok_status();
}

}  // namespace tfwrap

/// Evaluates `expr` (a Result); on error returns the error from the caller.
#define TFW_TRY(var, expr)                          \
  auto var##_result_ = (expr);                      \
  if (!var##_result_.ok()) return std::move(var##_result_).failure(); \
  auto&& var = std::move(var##_result_).value()

#define TFW_CHECK(expr)                                  \
  do {                                                   \
    auto tfw_status_ = (expr);                           \
    if (!tfw_status_.ok()) return std::move(tfw_status_).failure(); \
  } while (0)
