#pragma once
// What a case prints. While capture is on, each case thread owns one growable buffer that its
// body (and every thread the body starts through `start_thread`, see case_threads.h) appends
// to; the runner hands the bytes to the report when the case ends. With capture off, or on a
// thread without a capture, printing goes straight to the process's standard streams.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace caserun {

/// Writes `text` to the case's output (its standard output side). Write errors are ignored.
void print_out(std::string_view text);

/// Writes `text` to the case's output (its standard error side); captured in the same buffer
/// as `print_out`, in the order written.
void print_err(std::string_view text);

/// One case's captured output, shared by the threads of the case and appended under a lock.
class CaptureBuffer {
  public:
    /// Appends `bytes` as one piece.
    void append(std::string_view bytes);
    /// Makes room for `count` more bytes at once, so that a long text appended piece by piece
    /// is not copied as the buffer grows.
    void reserve_more(std::size_t count);
    /// Everything captured so far; the buffer is left empty.
    std::string take();
    /// For the abort hook: everything captured, or nothing when the calling thread itself holds
    /// the buffer's lock (it failed in the middle of a write), since the bytes are unusable then.
    std::optional<std::string> take_for_abort();

  private:
    std::mutex mutex_;
    std::atomic<std::thread::id> writer_{};
    std::string bytes_;
};

/// The calling thread's capture, or null.
std::shared_ptr<CaptureBuffer> current_capture();

/// Gives the calling thread `capture` (null: none) and returns the one it had. A thread gives
/// back its capture (passes null) before it ends.
std::shared_ptr<CaptureBuffer> exchange_current_capture(std::shared_ptr<CaptureBuffer> capture);

/// The thread-start hook: while on, threads started through `start_thread` share the capture
/// of the thread that starts them. The runner turns it on only while a run captures output.
void set_capture_inheritance(bool on);
bool capture_is_inherited();

}  // namespace caserun
