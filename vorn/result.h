#pragma once
// Errors as values: every fallible step of the tool returns a `Result`.

#include <string>
#include <utility>
#include <variant>

namespace vorn {

/// Why a step did not succeed, as a sentence meant for the user.
struct Failure {
    std::string message;
};

/// Stands in for the value of a step that only succeeds or fails.
struct Done {};

/// Either a value or the `Failure` that prevented it.
template <class T>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    /// True when the result holds a value.
    bool ok() const { return state_.index() == 0; }
    /// The value; only valid when `ok()`.
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    /// The failure; only valid when not `ok()`.
    const Failure& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

/// The result of a step that yields nothing but success or failure.
using Status = Result<Done>;

}  // namespace vorn
