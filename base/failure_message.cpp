/*
 * Keeps a message as an ordered list of pieces and produces the text on demand. Appended text
 * joins the last piece when that is text, while bytes start a piece of their own. Measuring and
 * writing walk the same list, and a set owner is what marks a piece as bytes.
 */
#include "base/failure_message.h"

#include <utility>

#include "base/utf8.h"

namespace caserun {

FailureMessage::FailureMessage(std::string text) {
    pieces_.push_back({std::move(text), {}});
}

FailureMessage& FailureMessage::append(std::string_view text) {
    // Text a, then bytes, then b and c make three pieces: a, the bytes, bc.
    if (pieces_.empty() || pieces_.back().shown.owner)
        pieces_.push_back({std::string(text), {}});
    else
        pieces_.back().text.append(text);
    return *this;
}

FailureMessage& FailureMessage::append(LossyText bytes) {
    // The owner must be set, or the piece is read as its empty text.
    pieces_.push_back({{}, std::move(bytes)});
    return *this;
}

std::size_t FailureMessage::size() const {
    std::size_t total = 0;
    for (const Piece& piece : pieces_) {
        total += piece.shown.owner ? decoded_utf8_lossy_size(piece.shown.bytes) : piece.text.size();
    }
    return total;
}

bool FailureMessage::write(const std::function<bool(std::string_view)>& sink) const {
    for (const Piece& piece : pieces_) {
        if (piece.shown.owner) {
            if (!decode_utf8_lossy_to(piece.shown.bytes, sink))
                return false;
        } else if (!piece.text.empty() && !sink(piece.text)) {
            return false;
        }
    }
    return true;
}

std::string FailureMessage::text() const {
    std::string whole;
    // Reserving the written size spares regrowth while the pieces arrive.
    whole.reserve(size());
    write([&](std::string_view piece) {
        whole.append(piece);
        return true;
    });
    return whole;
}

bool operator==(const FailureMessage& message, std::string_view text) {
    return message.text() == text;
}

FailureMessage operator+(FailureMessage message, std::string_view text) {
    // append returns an lvalue reference; without the move the pieces would be copied.
    return std::move(message.append(text));
}

FailureMessage operator+(FailureMessage message, LossyText bytes) {
    return std::move(message.append(std::move(bytes)));
}

FailureMessage operator+(std::string text, LossyText bytes) {
    return FailureMessage(std::move(text)) + std::move(bytes);
}

}  // namespace caserun
