// Standard output as a plain, unbuffered writer on Windows.

#include "runner/terminal/write_all_win32.h"
#include "runner/terminal/writer.h"

namespace caserun {
namespace {

class PlainStdoutWriter final : public TerminalWriter {
public:
    PlatformResult<void> write(std::string_view bytes) override {
        // Looked up on every write, so a handle replaced with `SetStdHandle` is honoured.
        return write_all_to_handle(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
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
