#pragma once
// The pieces of JSON text the event lines are made of: escaped strings and real numbers.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace caserun {

/// Appends `text` escaped byte by byte for a JSON string, without the enclosing quotes:
/// `"` and `\` get a backslash, bytes 8, 9, 10, 12 and 13 become \b \t \n \f \r, every other
/// byte below 32 and byte 127 becomes \u00XX in lower-case hexadecimal, and all other bytes
/// (those of multi-byte UTF-8 characters included) are copied unchanged.
void append_json_escaped(std::string& out, std::string_view text);

/// `text` escaped as `append_json_escaped` does.
std::string json_escaped(std::string_view text);

/// The shortest decimal text that reads back to `value`, in plain notation without exponent and
/// without a fractional part when the value is whole: 1 is "1", 1e21 is
/// "1000000000000000000000", 1e-7 is "0.0000001". Negative zero is "0". `value` must be finite.
std::string real_text(double value);

/// `duration` in seconds as a real: whole seconds plus the remaining nanoseconds / 10^9.
double seconds_of(std::chrono::nanoseconds duration);

/// One JSON event line under construction: "{ ", the members separated by ", ", " }" and a
/// line feed. Members appear in the order they are added; keys are written as given.
class JsonLine {
  public:
    /// Adds a string member; `value` is escaped.
    JsonLine& string(std::string_view key, std::string_view value);
    /// Adds an unsigned integer member in decimal.
    JsonLine& integer(std::string_view key, std::uint64_t value);
    /// Adds `true` or `false`.
    JsonLine& boolean(std::string_view key, bool value);
    /// Adds a real member written by `real_text`.
    JsonLine& real(std::string_view key, double value);
    /// The finished line, line feed included.
    std::string finish() &&;

  private:
    void key(std::string_view name);

    std::string text_ = "{ ";
    bool empty_ = true;
};

}  // namespace caserun
