/*
 * Moves bytes through overlapped pipe handles while looking synchronous to the caller. `write_all`
 * and `read_to_end` each create one `Transfer` and pass their requests through it one after
 * another; `run` starts a request and blocks until it is complete. Reads collect in `ChunkedBytes`
 * until the other end breaks the pipe.
 */
#include "base/chunked_bytes.h"
#include "base/win32_headers.h"
#include "base/write_all.h"
#include "launcher/process.h"

namespace caserun {

namespace {

HANDLE handle_of(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// The suite's pipe ends are open for overlapped I/O; each transfer is started and then waited
// for on an event of its own.
class Transfer {
  public:
    // A manual-reset event, initially unsignalled. Starting a read or write resets it, so one
    // event serves many transfers in turn, but not two at once.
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
        // `ERROR_IO_PENDING` is the normal answer for a request that is still under way; other
        // errors mean that it never started.
        if (!done && GetLastError() != ERROR_IO_PENDING)
            return err(PlatformError::last_os_error());
        DWORD count = 0;
        // The wait has to finish before `run` returns, because the system may write to
        // `overlapped` and `data`, both owned by callers' or this stack frame, until the request
        // completes. It also supplies the byte count, which the calls above were not asked for.
        if (!GetOverlappedResult(file, &overlapped, &count, TRUE)) {
            return err(PlatformError::last_os_error());
        }
        return count;
    }

  private:
    HANDLE event_;
};

// Caps reads as well as writes at 1,048,576 bytes, so the casts to `DWORD` cannot truncate a
// larger `size_t`.
constexpr std::size_t largest_write = 1 << 20;

}  // namespace

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
    if (this != &other) {
        close();
        native_ = other.native_;
        other.native_ = closed;
    }
    return *this;
}

void PipeEnd::close() {
    if (native_ == closed)
        return;
    CloseHandle(handle_of(native_));
    native_ = closed;
}

PlatformResult<void> PipeEnd::write_all(std::string_view bytes) {
    Transfer transfer;
    return write_whole_buffer(bytes, [&](std::string_view rest) -> PlatformResult<std::size_t> {
        const DWORD size =
            static_cast<DWORD>(rest.size() < largest_write ? rest.size() : largest_write);
        // `run` takes one mutable pointer for both directions; with `writing` true the buffer is
        // only read, so the cast changes nothing.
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
            // A broken pipe may be reported when the read starts or while it is waited for; `run`
            // returns both the same way. Other errors drop the bytes gathered so far.
            if (got.error().os_code() == ERROR_BROKEN_PIPE)
                return bytes.join();
            return err(std::move(got).error());
        }
        // A zero-byte read only answers a zero-byte write; the stream goes on.
        bytes.commit(got.value());
    }
}

}  // namespace caserun
