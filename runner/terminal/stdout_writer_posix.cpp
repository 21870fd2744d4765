// Standard output as a plain, unbuffered writer on POSIX.

#include <unistd.h>

#include "runner/terminal/write_all_posix.h"
#include "runner/terminal/writer.h"

namespace caserun {
namespace {

// Holds no bytes back, so `flush` has nothing to do. The colour operations succeed without
// writing, and a caller that needs colour has to wrap this writer in one whose
// `is_terminal_writer` is true.
class PlainStdoutWriter final : public TerminalWriter {
public:
    PlatformResult<void> write(std::string_view bytes) override {
        return write_all_to_fd(STDOUT_FILENO, bytes);
    }
    PlatformResult<void> flush() override { return {}; }
    bool is_terminal_writer() const override { return false; }
    PlatformResult<void> set_foreground(int) override { return {}; }
    PlatformResult<void> reset_colour() override { return {}; }
};

}  // namespace

std::unique_ptr<TerminalWriter> make_plain_stdout_writer() {
    return std::make_unique<PlainStdoutWriter>();
}

}  // namespace caserun
