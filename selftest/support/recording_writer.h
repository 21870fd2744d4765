#pragma once
// A `TerminalWriter` that records what the report does to it, so tests compare whole outputs.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/terminal/writer.h"

namespace caserun::testing {

/// Appends written bytes to a string the test owns. Colour operations appear as "[fg N]" and
/// "[reset]", flushes as "[flush]" when `mark_flushes` is set. Operation number
/// `fail_at_operation` (1-based, counting writes, flushes and colour operations) fails without
/// recording anything; later operations succeed again, so any output after a failure shows.
class RecordingWriter final : public TerminalWriter {
  public:
    struct Options {
        bool terminal = false;
        bool mark_flushes = false;
        std::optional<std::size_t> fail_at_operation = std::nullopt;
        /// When set, receives the recorded text of every successful operation, one per entry.
        std::vector<std::string>* steps = nullptr;

        Options& as_terminal() {
            terminal = true;
            return *this;
        }
        Options& marking_flushes() {
            mark_flushes = true;
            return *this;
        }
        Options& failing_at(std::size_t operation) {
            fail_at_operation = operation;
            return *this;
        }
        Options& recording_steps(std::vector<std::string>& into) {
            steps = &into;
            return *this;
        }
    };

    explicit RecordingWriter(std::string& record) : record_(record) {}
    RecordingWriter(std::string& record, Options options) : record_(record), options_(options) {}

    PlatformResult<void> write(std::string_view bytes) override { return step(bytes); }
    PlatformResult<void> flush() override {
        return step(options_.mark_flushes ? std::string_view("[flush]") : std::string_view());
    }
    bool is_terminal_writer() const override { return options_.terminal; }
    PlatformResult<void> set_foreground(int colour) override {
        return step("[fg " + std::to_string(colour) + "]");
    }
    PlatformResult<void> reset_colour() override { return step("[reset]"); }

    /// The error every failing operation returns.
    static PlatformError refusal() {
        return PlatformError::fixed(ErrorKind::BrokenPipe, "recording writer refused");
    }

  private:
    PlatformResult<void> step(std::string_view text) {
        ++operations_;
        if (options_.fail_at_operation == operations_)
            return err(refusal());
        record_ += text;
        if (options_.steps)
            options_.steps->emplace_back(text);
        return {};
    }

    std::string& record_;
    Options options_;
    std::size_t operations_ = 0;
};

}  // namespace caserun::testing
