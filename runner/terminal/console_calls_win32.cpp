/*
 * Reads and changes the state of the process's standard output through Win32 calls. The handle is
 * looked up again in every method, so nothing is cached between calls and a handle replaced with
 * `SetStdHandle` is used from the next one. A failed query comes back as an empty optional or as
 * false.
 */
#include "runner/terminal/console_calls_win32.h"

#include <cstddef>
#include <vector>

#include "base/win32_headers.h"

namespace caserun {
namespace {

class SystemConsoleCalls final : public ConsoleCalls {
  public:
    std::optional<std::uint16_t> screen_attributes() override {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        // Fails when standard output is a file or a pipe, since those have no screen buffer.
        if (!GetConsoleScreenBufferInfo(output(), &info))
            return std::nullopt;
        return static_cast<std::uint16_t>(info.wAttributes);
    }

    void set_text_attributes(std::uint16_t attributes) override {
        SetConsoleTextAttribute(output(), attributes);
    }

    bool has_console_mode() override {
        DWORD mode = 0;
        return GetConsoleMode(output(), &mode) != 0;
    }

    bool is_pipe() override { return GetFileType(output()) == FILE_TYPE_PIPE; }

    std::optional<std::wstring> file_name() override {
        // Room for the longest name the system hands out (32767 units) after the length field.
        std::vector<std::byte> buffer(sizeof(FILE_NAME_INFO) + 32768 * sizeof(WCHAR));
        auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
        if (!GetFileInformationByHandleEx(output(), FileNameInfo, info,
                                          static_cast<DWORD>(buffer.size()))) {
            return std::nullopt;
        }
        // `FileNameLength` counts bytes and the name carries no terminator, so the length is
        // passed explicitly: 48 bytes make 24 units.
        return std::wstring(info->FileName, info->FileNameLength / sizeof(WCHAR));
    }

  private:
    static HANDLE output() { return GetStdHandle(STD_OUTPUT_HANDLE); }
};

}  // namespace

std::unique_ptr<ConsoleCalls> make_system_console_calls() {
    return std::make_unique<SystemConsoleCalls>();
}

}  // namespace caserun
