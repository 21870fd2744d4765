/*
 * Validates an alarm ID in the order emptiness, characters, length, and returns the first broken
 * rule as a failure text.
 */
#include "vorn/alarm_id.h"

#include <string>

#include "vorn/json_text.h"

namespace vorn {

namespace {

bool allowed_in_id(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

}  // namespace

Status check_alarm_id(std::string_view id) {
    if (id.empty()) {
        return Failure{"ID is empty"};
    }
    for (const char c : id) {
        if (!allowed_in_id(c)) {
            return Failure{"ID " + quoted_for_display(id) +
                           " may hold only letters, digits, \".\", \"_\" and \"-\""};
        }
    }
    // By now each character is known to be ASCII, so the byte count is also the character count.
    // 64 passes and 65 is refused.
    if (id.size() > longest_alarm_id) {
        return Failure{"ID is " + std::to_string(id.size()) + " characters long; at most " +
                       std::to_string(longest_alarm_id) + " are allowed"};
    }
    return Done{};
}

}  // namespace vorn
