// Standard output as a plain, unbuffered writer.

#include "runner/terminal/writer.h"

#include "base/write_all.h"

namespace caserun {
namespace {

class PlainStdoutWriter final : public TerminalWriter {
  public:
    // Under the stream's lock, so that once the abort hook holds it no report text follows the
    // dump of a failing case.
    PlatformResult<void> write(std::string_view bytes) override {
        return write_std_stream(StdStream::output, bytes);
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
