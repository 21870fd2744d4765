/*
 * Builds the text of an abort report from ten pieces and delivers it to the thread's capture or to
 * standard error. The writers collect the pieces in a ReportPieces, then send them through a sink,
 * so both destinations share one layout. Two pieces of process-wide state shape the last piece:
 * the cached backtrace setting and the flag that lets the note appear once. A destination without
 * a capture needs the standard error lock, taken here or already held by the caller.
 */
#include "runner/abort_report.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "base/environment.h"
#include "base/native_thread.h"
#include "base/path_text.h"
#include "base/write_all.h"
#include "runner/output_capture.h"
#include "runner/run_overrides.h"
#include "runner/this_process.h"
#include "runner/thread_name.h"

namespace caserun {
namespace {

constexpr std::size_t report_buffer_size = 512;

std::atomic<bool> note_pending{true};

// The environment is read on the first call only, and later changes to the variable have no
// effect. An unset variable or exactly "0" means no.
bool backtrace_asked() {
    static const bool asked = [] {
        const std::optional<std::string> value = get_env_text("CASERUN_BACKTRACE");
        return value.has_value() && *value != "0";
    }();
    return asked;
}

// What follows the message line: the backtrace (which the platforms here cannot give), or the
// note, only on the first report of the process.
std::string_view next_trailer() {
    if (backtrace_asked())
        return no_backtrace_line;
    // The exchange is atomic, so when several threads abort together just one of them gets the
    // note. Asking for a trailer uses the note up, so call this once per report.
    return note_pending.exchange(false) ? backtrace_note : std::string_view();
}

std::uint64_t reported_thread_id() {
    return overrides::reported_thread_id().value_or(current_thread_id());
}

// Two of the views point into this object's own id and location strings. A copied or moved report
// would keep views into the source object, so build it in place and pass it by reference. The
// name, message and trailer are borrowed and must outlive it.
struct ReportPieces {
    std::string id;
    std::string location;
    std::array<std::string_view, 10> pieces;

    ReportPieces(std::string_view name, std::uint64_t thread_id, std::string location_text,
                 std::string_view message, std::string_view trailer)
        : id(std::to_string(thread_id)), location(std::move(location_text)) {
        pieces = {"\nthread '", name,  "' (",   id,   ") panicked at ",
                  location,     ":\n", message, "\n", trailer};
    }

    // The pieces before the message and after it.
    static constexpr std::size_t message_index = 7;

    std::size_t size() const {
        std::size_t total = 0;
        for (const std::string_view piece : pieces)
            total += piece.size();
        return total;
    }
};

// Composes the report in a fixed buffer and hands it over in one piece when it fits, so that
// writers sharing the destination cannot split it; a longer report goes out piece by piece.
template <class Sink>
void emit(const ReportPieces& report, Sink&& sink) {
    if (report.size() <= report_buffer_size) {
        std::array<char, report_buffer_size> buffer;
        std::size_t used = 0;
        for (const std::string_view piece : report.pieces) {
            // An empty view may hold a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (piece.empty())
                continue;
            std::memcpy(buffer.data() + used, piece.data(), piece.size());
            used += piece.size();
        }
        sink(std::string_view(buffer.data(), used));
        return;
    }
    for (const std::string_view piece : report.pieces) {
        if (!piece.empty())
            sink(piece);
    }
}

ReportPieces current_thread_report(std::string_view message, const std::source_location& where) {
    // Returned as a temporary, the report is constructed directly in the caller's variable, which
    // keeps the views into its own strings valid.
    return ReportPieces(current_thread_name(), reported_thread_id(), source_location_text(where),
                        message, next_trailer());
}

}  // namespace

std::string format_abort_report(std::string_view thread_name, std::uint64_t thread_id,
                                std::string_view location, std::string_view message,
                                std::string_view trailer) {
    const ReportPieces report(thread_name, thread_id, std::string(location), message, trailer);
    std::string text;
    text.reserve(report.size());
    for (const std::string_view piece : report.pieces)
        text.append(piece);
    return text;
}

std::string source_location_text(const std::source_location& where) {
    return source_path_text(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
           std::to_string(where.column());
}

// Takes the trailer from the process state, so composing a text can use up the note even if the
// text is never written.
std::string compose_abort_report(std::string_view thread_name, std::string_view message,
                                 const std::source_location& where) {
    return format_abort_report(thread_name, reported_thread_id(), source_location_text(where),
                               message, next_trailer());
}

void write_abort_report(std::string_view message, const std::source_location& where) {
    const ReportPieces report = current_thread_report(message, where);
    if (const std::shared_ptr<CaptureBuffer> capture = current_capture()) {
        emit(report, [&](std::string_view bytes) { capture->append(bytes); });
        return;
    }
    // Held across the whole emit, because a report over the buffer size takes several writes.
    const std::lock_guard<std::mutex> guard(std_stream_lock(StdStream::error));
    emit(report,
         [](std::string_view bytes) { (void)write_all_to_std_stream(StdStream::error, bytes); });
}

void write_abort_report(const FailureMessage& message, const std::source_location& where) {
    const std::size_t message_size = message.size();
    // This tests the message alone, and emit tests the total again. The fixed text takes 29 bytes,
    // so a 500-byte message passes here but still goes out piece by piece.
    if (message_size <= report_buffer_size) {
        write_abort_report(message.text(), where);
        return;
    }
    // The empty message only holds its slot at message_index; the loop below streams the real one
    // there. It also counts as zero in report.size(), which is why message_size is added when
    // reserving.
    const ReportPieces report = current_thread_report({}, where);
    const auto write_to = [&](const auto& sink) {
        for (std::size_t index = 0; index < report.pieces.size(); ++index) {
            if (index == ReportPieces::message_index)
                message.write(sink);
            else if (!report.pieces[index].empty())
                sink(report.pieces[index]);
        }
    };
    if (const std::shared_ptr<CaptureBuffer> capture = current_capture()) {
        capture->reserve_more(report.size() + message_size);
        write_to([&](std::string_view bytes) {
            capture->append(bytes);
            return true;
        });
        return;
    }
    const std::lock_guard<std::mutex> guard(std_stream_lock(StdStream::error));
    write_to([](std::string_view bytes) {
        (void)write_all_to_std_stream(StdStream::error, bytes);
        // A failed write is ignored here, so the sink still answers true and the remaining pieces
        // are attempted.
        return true;
    });
}

void write_abort_report_to_stderr_unlocked(std::string_view message,
                                           const std::source_location& where) {
    emit(current_thread_report(message, where),
         [](std::string_view bytes) { (void)write_all_to_std_stream(StdStream::error, bytes); });
}

void fatal_runner_abort(std::string_view message, std::source_location where) {
    {
        // The inner scope releases the lock before the exit call, which does not return and so
        // would never run the guard's destructor.
        const std::lock_guard<std::mutex> guard(std_stream_lock(StdStream::error));
        write_abort_report_to_stderr_unlocked(message, where);
    }
    exit_process(101);
}

}  // namespace caserun
