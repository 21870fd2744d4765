/*
 * Sends a whole buffer into a pipe and reads a pipe to its end through the descriptor that a
 * `PipeEnd` owns. Writing keeps a `SigpipeGuard` alive around `write_whole_buffer`, so a departed
 * reader shows up as an `EPIPE` error. Reading gathers pieces in `ChunkedBytes` and joins them
 * when `read` reports the end of the stream.
 */
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "base/chunked_bytes.h"
#include "base/posix_calls_posix.h"
#include "base/write_all.h"
#include "launcher/process.h"

namespace caserun {

namespace {

int descriptor(std::intptr_t native) {
    return static_cast<int>(native);
}

// While it lives, a write to a pipe whose reader is gone fails with `EPIPE` instead of ending
// the process: SIGPIPE is blocked on this thread, and one that the write raised is taken back
// before the old mask returns.
class SigpipeGuard {
  public:
    SigpipeGuard() {
        sigemptyset(&pipe_only_);
        sigaddset(&pipe_only_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Noted before the mask changes: a SIGPIPE already pending here was not raised by the
        // guarded write and has to stay pending.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_only_, &previous_);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

    void write_failed_with_epipe() { raised_ = true; }

    ~SigpipeGuard() {
        // Pending SIGPIPEs merge into one, so taking it when one was pending before would swallow
        // that earlier signal too. The zero timeout keeps the destructor from blocking when
        // nothing is pending.
        if (raised_ && !was_pending_) {
            const timespec no_wait{0, 0};
            posix::retry_on_eintr([&] { return sigtimedwait(&pipe_only_, nullptr, &no_wait); });
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipe_only_;
    sigset_t previous_;
    bool was_pending_ = false;
    bool raised_ = false;
};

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
    posix::close_descriptor(descriptor(native_));
    native_ = closed;
}

PlatformResult<void> PipeEnd::write_all(std::string_view bytes) {
    SigpipeGuard guard;
    PlatformResult<void> written =
        write_whole_buffer(bytes, [this](std::string_view rest) -> PlatformResult<std::size_t> {
            // `write` has no portable meaning for sizes above `SSIZE_MAX`; the returned count
            // tells `write_whole_buffer` how far this call got.
            const std::size_t size = rest.size() < SSIZE_MAX ? rest.size() : SSIZE_MAX;
            const ssize_t count = ::write(descriptor(native_), rest.data(), size);
            if (count == -1)
                return err(PlatformError::last_os_error());
            return static_cast<std::size_t>(count);
        });
    if (!written && written.error().os_code() == EPIPE)
        guard.write_failed_with_epipe();
    return written;
}

PlatformResult<std::string> PipeEnd::read_to_end() {
    ChunkedBytes bytes;
    for (;;) {
        const std::span<char> room = bytes.room();
        const ssize_t got = posix::retry_on_eintr(
            [&] { return ::read(descriptor(native_), room.data(), room.size()); });
        if (got < 0)
            return err(PlatformError::last_os_error());
        // Zero means end of stream only because `room` is not empty: a `read` of size 0 would also
        // return 0 and cut the output short.
        if (got == 0)
            return bytes.join();
        bytes.commit(static_cast<std::size_t>(got));
    }
}

}  // namespace caserun
