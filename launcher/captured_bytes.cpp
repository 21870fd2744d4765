/*
 * Moves or copies captured bytes into one immutable shared buffer; empty input allocates nothing
 * and leaves the pointer null, so it looks the same as a default-built object.
 */
#include "launcher/captured_bytes.h"

#include <memory>
#include <ostream>

namespace caserun {

CapturedBytes::CapturedBytes(ChunkedBytes bytes) {
    if (bytes.size() != 0)
        bytes_ = std::make_shared<const ChunkedBytes>(std::move(bytes));
}

CapturedBytes::CapturedBytes(std::string_view bytes) {
    if (!bytes.empty())
        bytes_ = std::make_shared<const ChunkedBytes>(bytes);
}

LossyText shown_as_text(const CapturedBytes& bytes) {
    return {bytes.bytes_, bytes.view()};
}

std::ostream& operator<<(std::ostream& stream, const CapturedBytes& bytes) {
    return stream << bytes.view();
}

}  // namespace caserun
