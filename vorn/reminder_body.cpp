#include "vorn/reminder_body.h"

#include <optional>

#include "vorn/utf8_text.h"

namespace vorn {

Result<std::string> accept_reminder_body(std::string raw) {
    if (raw.size() > largest_reminder_body) {
        return Failure{"the reminder body is larger than " + std::to_string(largest_reminder_body) +
                       " bytes"};
    }
    if (const std::optional<std::size_t> bad = first_invalid_utf8(raw)) {
        return Failure{"the reminder body is not valid UTF-8 (byte " + std::to_string(*bad) +
                       " of " + std::to_string(raw.size()) + ")"};
    }
    while (!raw.empty() && raw.back() == '\n') {
        raw.pop_back();
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
    }
    if (raw.empty()) {
        return Failure{"the reminder body is empty"};
    }
    return raw;
}

}  // namespace vorn
