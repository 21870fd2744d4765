/*
 * Printed text goes to the calling thread's capture buffer if it has one, otherwise straight to
 * the process's stream. Several threads may share a buffer, so its bytes are touched under the
 * mutex. `writer_` names the thread that is appending or reserving, which lets the abort path see
 * whether it interrupted its own write.
 */
#include "runner/output_capture.h"

#include "base/write_all.h"
#include "runner/thread_slot.h"

namespace caserun {
namespace {

thread_local std::shared_ptr<CaptureBuffer>* thread_capture = nullptr;
std::atomic<bool> inheritance_on{false};

void print_to(StdStream stream, std::string_view text) {
    if (text.empty())
        return;
    if (thread_capture != nullptr) {
        (*thread_capture)->append(text);
        return;
    }
    // A case cannot act on a failed write to the console, so the error is dropped.
    (void)write_std_stream(stream, text);
}

}  // namespace

void print_out(std::string_view text) {
    print_to(StdStream::output, text);
}
void print_err(std::string_view text) {
    print_to(StdStream::error, text);
}

void CaptureBuffer::append(std::string_view bytes) {
    const std::lock_guard<std::mutex> guard(mutex_);
    writer_.store(std::this_thread::get_id());
    bytes_.append(bytes);
    writer_.store(std::thread::id());
}

void CaptureBuffer::reserve_more(std::size_t count) {
    const std::lock_guard<std::mutex> guard(mutex_);
    writer_.store(std::this_thread::get_id());
    bytes_.reserve(bytes_.size() + count);
    writer_.store(std::thread::id());
}

std::string CaptureBuffer::take() {
    const std::lock_guard<std::mutex> guard(mutex_);
    std::string bytes = std::move(bytes_);
    // A moved-from string has an unspecified value; clearing it makes the buffer empty for the
    // next append.
    bytes_.clear();
    return bytes;
}

std::optional<std::string> CaptureBuffer::take_for_abort() {
    // The mutex is not recursive, so `take` must not run on a thread that already holds it. If
    // another thread is writing, the ids differ and `take` waits for it.
    if (writer_.load() == std::this_thread::get_id())
        return std::nullopt;
    return take();
}

std::shared_ptr<CaptureBuffer> current_capture() {
    return read_thread_slot(thread_capture);
}

std::shared_ptr<CaptureBuffer> exchange_current_capture(std::shared_ptr<CaptureBuffer> capture) {
    return exchange_thread_slot(thread_capture, std::move(capture));
}

void set_capture_inheritance(bool on) {
    inheritance_on.store(on);
}
bool capture_is_inherited() {
    return inheritance_on.load();
}

}  // namespace caserun
