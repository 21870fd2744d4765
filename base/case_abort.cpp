/*
 * Both overloads wrap their message in a CaseAbort and throw it, so neither returns.
 */
#include "base/case_abort.h"

namespace caserun {

void fail(std::string message, std::source_location where) {
    throw CaseAbort{FailureMessage(std::move(message)), where};
}

void fail(FailureMessage message, std::source_location where) {
    throw CaseAbort{std::move(message), where};
}

}  // namespace caserun
