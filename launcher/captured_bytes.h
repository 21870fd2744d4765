#pragma once
// The bytes of one captured output stream, held once in the buffer they were read into and
// read like a string. The bytes never change, so copies share them.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "base/chunked_bytes.h"
#include "base/failure_message.h"

namespace caserun {

/// Every byte a tool wrote to one stream, in order; nothing is decoded.
class CapturedBytes {
  public:
    static constexpr std::size_t npos = std::string_view::npos;

    CapturedBytes() = default;
    /// Takes over the buffer the bytes were read into.
    explicit CapturedBytes(ChunkedBytes bytes);
    /// A copy of `bytes`.
    explicit CapturedBytes(std::string_view bytes);

    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return view().empty(); }
    std::string_view view() const { return bytes_ ? bytes_->view() : std::string_view(); }

    operator std::string_view() const { return view(); }
    /// A copy, for callers that need a string of their own.
    operator std::string() const { return std::string(view()); }

    std::size_t find(std::string_view text, std::size_t from = 0) const {
        return view().find(text, from);
    }
    std::size_t rfind(std::string_view text, std::size_t from = npos) const {
        return view().rfind(text, from);
    }
    std::string substr(std::size_t from = 0, std::size_t count = npos) const {
        return std::string(view().substr(from, count));
    }

    /// The buffer itself, for a holder that keeps the bytes beside this one (null while no
    /// byte was captured).
    std::shared_ptr<const ChunkedBytes> shared() const { return bytes_; }

  private:
    friend LossyText shown_as_text(const CapturedBytes& bytes);

    // Null while no byte was captured.
    std::shared_ptr<const ChunkedBytes> bytes_;
};

inline bool operator==(const CapturedBytes& bytes, std::string_view text) {
    return bytes.view() == text;
}
inline std::string operator+(std::string text, const CapturedBytes& bytes) {
    return text.append(bytes.view());
}
inline std::string operator+(const CapturedBytes& bytes, std::string_view text) {
    std::string joined(bytes.view());
    return joined.append(text);
}
/// For a failure message: `bytes`, shown as text when the message is written (the message
/// shares them).
LossyText shown_as_text(const CapturedBytes& bytes);

/// Writes the bytes unchanged.
std::ostream& operator<<(std::ostream& stream, const CapturedBytes& bytes);

}  // namespace caserun
