#pragma once
// A case's failure message, made of text and of a tool's output bytes. The bytes are decoded to
// text (UTF-8, each ill-formed part as U+FFFD) only when the message is written, and straight
// into where it goes: a large output is never held decoded beside its bytes, and a message that
// is never written is never decoded.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace caserun {

/// Bytes that a message shows as text; `owner` keeps them alive as long as the message.
struct LossyText {
    std::shared_ptr<const void> owner;
    std::string_view bytes;
};

/// Text and bytes shown as text, in order.
class FailureMessage {
  public:
    FailureMessage() = default;
    explicit FailureMessage(std::string text);

    FailureMessage& append(std::string_view text);
    FailureMessage& append(LossyText bytes);

    /// The size of the written message.
    std::size_t size() const;
    /// Hands the message to `sink` piece by piece, in order; stops at the first piece `sink`
    /// refuses (returns false). True when every piece went.
    bool write(const std::function<bool(std::string_view)>& sink) const;
    /// The whole message in one string.
    std::string text() const;
    /// The same, for callers that hold or compare the message as a string.
    operator std::string() const { return text(); }

  private:
    // A piece is text, or (with an owner) bytes shown as text.
    struct Piece {
        std::string text;
        LossyText shown;
    };
    std::vector<Piece> pieces_;
};

bool operator==(const FailureMessage& message, std::string_view text);

FailureMessage operator+(FailureMessage message, std::string_view text);
FailureMessage operator+(FailureMessage message, LossyText bytes);
FailureMessage operator+(std::string text, LossyText bytes);

}  // namespace caserun
