#pragma once
// How a case fails: it aborts with a message, and the runner catches the abort on the case's
// thread. Any other exception escaping a body counts as an abort with its `what()` text.

#include <source_location>
#include <string>
#include <utility>

#include "base/failure_message.h"

namespace caserun {

/// Thrown by `fail`; carries the message and where the failing step stands.
struct CaseAbort {
    FailureMessage message;
    std::source_location where;
};

/// Aborts the calling case with `message`, reported at `where`.
[[noreturn]] void fail(std::string message,
                       std::source_location where = std::source_location::current());
/// The same with a message that shows a tool's output, decoded only when it is written.
[[noreturn]] void fail(FailureMessage message,
                       std::source_location where = std::source_location::current());

/// The one sentence that precedes the debug text of an unexpected error value.
inline constexpr const char* unexpected_error_text =
    "called `unwrap` on a result that had to be a success but held an error value";

/// The value of `result`, or an abort with the unexpected-error text and the error's debug text.
template <class R>
decltype(auto) unwrap(R&& result, std::source_location where = std::source_location::current()) {
    if (!result.ok())
        fail(std::string(unexpected_error_text) + ": " + result.error().debug_text(), where);
    return std::forward<R>(result).value();
}

/// The value of `result`, or an abort with `expectation`, ": " and the error's debug text.
template <class R>
decltype(auto) expect(R&& result, const std::string& expectation,
                      std::source_location where = std::source_location::current()) {
    if (!result.ok())
        fail(expectation + ": " + result.error().debug_text(), where);
    return std::forward<R>(result).value();
}

}  // namespace caserun
