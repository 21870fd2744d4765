#pragma once
// The Windows console calls on standard output, behind a seam that tests replace.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace caserun {

/// The console queries and changes of the console-attribute terminal and of the terminal test.
class ConsoleCalls {
  public:
    virtual ~ConsoleCalls() = default;
    /// The text attributes of standard output's screen buffer (`GetConsoleScreenBufferInfo`),
    /// or nothing when it has none.
    virtual std::optional<std::uint16_t> screen_attributes() = 0;
    /// Sets the text attributes of standard output (`SetConsoleTextAttribute`); a failure is
    /// not reported.
    virtual void set_text_attributes(std::uint16_t attributes) = 0;
    /// Whether `GetConsoleMode` succeeds on standard output.
    virtual bool has_console_mode() = 0;
    /// Whether `GetFileType` says standard output is a pipe.
    virtual bool is_pipe() = 0;
    /// The file name of standard output (`GetFileInformationByHandleEx` with `FileNameInfo`).
    virtual std::optional<std::wstring> file_name() = 0;
};

/// The calls on the process's real standard output handle.
std::unique_ptr<ConsoleCalls> make_system_console_calls();

}  // namespace caserun
