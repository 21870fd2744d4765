#pragma once
// A value or an error: how every fallible operation of the launcher and the runner answers.

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace caserun {

/// Tag that marks a `Result` built from an error.
template <class E>
struct Err {
    E error;
};

// Decaying gives the wrapper its own object: an lvalue is copied, an rvalue moved, so no reference
// to a local escapes.
template <class E>
Err<std::decay_t<E>> err(E&& error) {
    return Err<std::decay_t<E>>{std::forward<E>(error)};
}

/// Either a `T` or an `E`; `T` may be `void`.
template <class T, class E>
class [[nodiscard]] Result {
  public:
    // Construction by index rather than by type keeps the two states apart even when T and E are
    // the same type.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <class F>
    Result(Err<F> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    // On a temporary or moved Result this hands out the value for moving. The variant stays at
    // index 0 afterwards, so ok() still returns true.
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    E& error() & {
        assert(!ok());
        return std::get<1>(state_);
    }
    const E& error() const& {
        assert(!ok());
        return std::get<1>(state_);
    }
    E&& error() && {
        assert(!ok());
        return std::get<1>(std::move(state_));
    }

  private:
    std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    // Success is the empty optional, so `return {};` reports it.
    Result() = default;
    template <class F>
    Result(Err<F> error) : error_(std::in_place, std::move(error.error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    void value() const { assert(ok()); }

    E& error() & {
        assert(!ok());
        return *error_;
    }
    const E& error() const& {
        assert(!ok());
        return *error_;
    }
    E&& error() && {
        assert(!ok());
        return std::move(*error_);
    }

  private:
    std::optional<E> error_;
};

}  // namespace caserun

/// Ends the calling function with the error of `expression`, a `Result`, when it holds one; the
/// function returns a `Result` with the same error type. The one way we hand an error up
/// unchanged.
#define CASERUN_TRY(expression)                                           \
    do {                                                                  \
        auto caserun_try_result = (expression);                           \
        if (!caserun_try_result)                                          \
            return ::caserun::err(std::move(caserun_try_result).error()); \
    } while (false)
