#include "runner/abort_catching.h"

#include <exception>
#include <source_location>

#include "base/case_abort.h"
#include "runner/abort_report.h"

namespace caserun {

bool run_catching_aborts(const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const CaseAbort& abort) {
        write_abort_report(abort.message, abort.where);
    } catch (const std::exception& error) {
        // An exception does not record where it was thrown; the report names this catch.
        write_abort_report(error.what(), std::source_location::current());
    } catch (...) {
        write_abort_report("a case ended with an exception that is not a std::exception",
                           std::source_location::current());
    }
    return false;
}

}  // namespace caserun
