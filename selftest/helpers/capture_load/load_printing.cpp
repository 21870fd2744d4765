/*
 * Puts load on output capture by printing from a case's own thread and its child threads at once.
 * With 40 lines per writer, a case prints 160: 80 from two children and 80 from itself.
 */
#include "selftest/helpers/capture_load/load_printing.h"

#include <vector>

#include "base/case_abort.h"
#include "runner/child_thread.h"
#include "runner/output_capture.h"

namespace capture_load {

void print_load(std::string_view name) {
    std::vector<caserun::ChildThread> threads;
    for (int t = 0; t < threads_per_case; ++t) {
        const std::string writer = "thread" + std::to_string(t);
        // `name` is captured as a view, so its characters must outlive the threads, which are
        // joined below.
        threads.push_back(caserun::start_thread([name, writer] {
            for (int i = 0; i < lines_per_writer; ++i)
                caserun::print_out(load_line(name, writer, i));
        }));
    }
    for (int i = 0; i < lines_per_writer; ++i) {
        caserun::print_out(load_line(name, "out", i));
        caserun::print_err(load_line(name, "err", i));
    }
    for (caserun::ChildThread& thread : threads) {
        if (!thread.join())
            caserun::fail("a printing thread aborted");
    }
}

}  // namespace capture_load
