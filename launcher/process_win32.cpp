#include "base/chunked_bytes.h"
#include "base/environment.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "base/write_all.h"
#include "launcher/environment_block.h"
#include "launcher/launch_errors.h"
#include "launcher/launch_seams_win32.h"
#include "launcher/process.h"
#include "launcher/program_search.h"
#include "launcher/windows_command_line.h"

namespace caserun {

namespace {

HANDLE handle_of(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// The suite's pipe ends are open for overlapped I/O; each transfer is started and then waited
// for on an event of its own.
class Transfer {
  public:
    Transfer() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (event_ != nullptr)
            CloseHandle(event_);
    }

    PlatformResult<DWORD> run(HANDLE file, bool writing, void* data, DWORD size) {
        if (event_ == nullptr)
            return err(PlatformError::last_os_error());
        OVERLAPPED overlapped{};
        overlapped.hEvent = event_;
        const BOOL done = writing ? WriteFile(file, data, size, nullptr, &overlapped)
                                  : ReadFile(file, data, size, nullptr, &overlapped);
        if (!done && GetLastError() != ERROR_IO_PENDING)
            return err(PlatformError::last_os_error());
        DWORD count = 0;
        if (!GetOverlappedResult(file, &overlapped, &count, TRUE)) {
            return err(PlatformError::last_os_error());
        }
        return count;
    }

  private:
    HANDLE event_;
};

constexpr std::size_t largest_write = 1 << 20;

}  // namespace

PlatformResult<StartedTool> start_tool(const LaunchDescription& description) {
    const std::wstring program = utf8_to_wide(description.program);
    PlatformResult<std::wstring> command_line = build_command_line(program, description.arguments);
    if (!command_line)
        return err(std::move(command_line).error());
    PlatformResult<std::string> path =
        resolve_program(description.program, description.environment);
    if (!path)
        return err(std::move(path).error());
    const std::wstring application = utf8_to_wide(path.value());

    std::wstring block;
    if (!description.environment.empty()) {
        PlatformResult<std::wstring> built = build_environment_block(
            merge_environment(environment_snapshot(), description.environment));
        if (!built)
            return err(std::move(built).error());
        block = std::move(built).value();
    }

    return start_with_pipes([&](const LaunchSeams& seams, const ToolEnds& ends) {
        const SpawnRequest request{application.c_str(),
                                   command_line.value().data(),
                                   description.environment.empty() ? nullptr : block.data(),
                                   {handle_of(ends[0]), handle_of(ends[1]), handle_of(ends[2])}};
        return seams.start_process(request);
    });
}

void PipeEnd::close_native(std::intptr_t native) {
    CloseHandle(handle_of(native));
}

PlatformResult<void> PipeEnd::write_all(std::string_view bytes) {
    Transfer transfer;
    return write_whole_buffer(bytes, [&](std::string_view rest) -> PlatformResult<std::size_t> {
        const DWORD size =
            static_cast<DWORD>(rest.size() < largest_write ? rest.size() : largest_write);
        PlatformResult<DWORD> written =
            transfer.run(handle_of(native_), true, const_cast<char*>(rest.data()), size);
        if (!written)
            return err(std::move(written).error());
        return static_cast<std::size_t>(written.value());
    });
}

PlatformResult<std::string> PipeEnd::read_to_end() {
    Transfer transfer;
    ChunkedBytes bytes;
    for (;;) {
        const std::span<char> room = bytes.room();
        const DWORD size =
            static_cast<DWORD>(room.size() < largest_write ? room.size() : largest_write);
        PlatformResult<DWORD> got = transfer.run(handle_of(native_), false, room.data(), size);
        // The tool's end closes by breaking the pipe: that is the end of the stream.
        if (!got) {
            if (got.error().os_code() == ERROR_BROKEN_PIPE)
                return bytes.join();
            return err(std::move(got).error());
        }
        // A zero-byte read only answers a zero-byte write; the stream goes on.
        bytes.commit(got.value());
    }
}

ChildProcess::~ChildProcess() {
    if (native_ != gone)
        CloseHandle(handle_of(native_));
}

PlatformResult<std::uint32_t> ChildProcess::wait() {
    const HANDLE process = handle_of(native_);
    if (WaitForSingleObject(process, INFINITE) == WAIT_FAILED)
        return err(PlatformError::last_os_error());
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code))
        return err(PlatformError::last_os_error());
    return static_cast<std::uint32_t>(code);
}

void ChildProcess::terminate_and_reap() {
    if (native_ == gone)
        return;
    const HANDLE process = handle_of(native_);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
}

}  // namespace caserun
