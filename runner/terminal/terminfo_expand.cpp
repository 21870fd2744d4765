// Conditionals only ever jump forward, so one expansion costs time linear in the string; the
// stack depth and the result length are capped so that a hostile description cannot make it
// use unbounded memory.

#include "runner/terminal/terminfo_expand.h"

#include <optional>
#include <vector>

#include "runner/terminal/terminfo_printf.h"

namespace caserun {
namespace {

// A string that needs a 65th entry fails in `push`.
constexpr std::size_t stack_limit = 64;
// `%p` names its parameter with a single digit from 1 to 9.
constexpr std::size_t parameter_count = 9;

// Gives the failures below one error kind and one prefix, whichever rule the string broke.
PlatformError invalid(std::string message) {
    return PlatformError::fixed(ErrorKind::InvalidData, "capability string: " + std::move(message));
}

// One `%` directive. `op` is the letter after the flags; `operand` holds the variable,
// parameter or character of `%P`, `%g`, `%p` and `%'c'`, `constant` the number of `%{n}`.
struct Directive {
    char op = 0;
    char operand = 0;
    std::int32_t constant = 0;
    // Set only by `parse_format`; a bare `%d` leaves it empty and `convert` uses the default
    // format.
    std::optional<TerminfoFormat> format;
};

bool is_conversion(char c) {
    return c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 's';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Runs a capability string as a small stack program. `run` copies plain bytes and, at each `%`,
// lets `parse_directive` read the whole directive before `execute` acts on it; that split lets
// `skip` read an untaken branch without running it. An object serves one expansion, because `run`
// moves the result out and leaves `position_` at the end.
class Expander {
  public:
    Expander(std::string_view text, std::span<const TerminfoValue> parameters,
             TerminfoStaticVariables& statics)
        : text_(text), statics_(statics) {
        // Parameters not supplied become the number 0, so `%p2` works with a single parameter.
        // Having its own copies lets `%i` change them without touching the caller's values.
        for (std::size_t i = 0; i < parameter_count; ++i) {
            parameters_[i] = i < parameters.size() ? parameters[i] : TerminfoValue{0};
        }
    }

    PlatformResult<std::string> run() {
        while (position_ < text_.size()) {
            char c = text_[position_++];
            if (c != '%') {
                output_ += c;
                continue;
            }
            auto directive = parse_directive();
            if (!directive)
                return err(std::move(directive).error());
            auto done = execute(*directive);
            if (!done)
                return err(std::move(done).error());
            // Checked after each directive, since one width or one text parameter can add many
            // bytes at once.
            if (output_.size() > terminfo_expansion_limit) {
                return err(invalid("the expansion is too long"));
            }
        }
        // Plain bytes after the last directive count too.
        if (output_.size() > terminfo_expansion_limit) {
            return err(invalid("the expansion is too long"));
        }
        return std::move(output_);
    }

  private:
    // Expects `position_` just past the `%` and, on success, leaves it just past the directive. An
    // unknown letter is not rejected here but in `execute`, so it does no harm in a skipped
    // branch.
    PlatformResult<Directive> parse_directive() {
        if (position_ >= text_.size())
            return err(invalid("a `%` ends the string"));
        Directive directive;
        char c = text_[position_];
        // These characters begin a format and are left unread for `parse_format`. `-` and `+` are
        // missing on purpose: `%-` and `%+` are arithmetic, and as flags they need a colon first,
        // as in `%:-5d`.
        if (c == ':' || c == '#' || c == ' ' || c == '.' || is_digit(c)) {
            return parse_format();
        }
        ++position_;
        directive.op = c;
        switch (c) {
            case 'p':
            case 'P':
            case 'g':
                if (position_ >= text_.size())
                    return err(invalid("a name is missing"));
                directive.operand = text_[position_++];
                return directive;
            case '\'':
                // Both the character and its closing quote must be there. In `%'a'` the position
                // is on `a`, and adding 2 lands just past the quote.
                if (position_ + 1 >= text_.size() || text_[position_ + 1] != '\'') {
                    return err(invalid("an unterminated character constant"));
                }
                directive.operand = text_[position_];
                position_ += 2;
                return directive;
            case '{':
                return parse_constant(directive);
            default:
                return directive;
        }
    }

    // Starts on the first character of the format, which the caller has checked exists. `%:-6.3d`
    // gives left alignment, width 6, precision 3 and the conversion `d`.
    PlatformResult<Directive> parse_format() {
        TerminfoFormat format;
        bool flags_allowed = text_[position_] != '.' && !is_digit(text_[position_]);
        if (text_[position_] == ':')
            ++position_;
        while (flags_allowed && position_ < text_.size()) {
            char c = text_[position_];
            if (c == '-')
                format.left_align = true;
            else if (c == '+')
                format.plus_sign = true;
            else if (c == ' ')
                format.space_sign = true;
            else if (c == '#')
                format.alternate = true;
            else
                break;
            ++position_;
        }
        // The zero is noted but not consumed. `parse_number` then reads it as a leading digit, so
        // `%03d` means zero padding and width 3.
        if (position_ < text_.size() && text_[position_] == '0')
            format.zero_pad = true;
        auto width = parse_number();
        if (!width)
            return err(std::move(width).error());
        format.width = *width;
        if (position_ < text_.size() && text_[position_] == '.') {
            ++position_;
            auto precision = parse_number();
            if (!precision)
                return err(std::move(precision).error());
            format.precision = *precision;
        }
        if (position_ >= text_.size() || !is_conversion(text_[position_])) {
            return err(invalid("a format without a conversion"));
        }
        format.conversion = text_[position_++];
        Directive directive;
        // Repeating the conversion as `op` sends `%5d` through the same case of `execute` as `%d`.
        directive.op = format.conversion;
        directive.format = format;
        return directive;
    }

    // Gives 0 without moving when no digit follows, so a missing width and the empty precision in
    // `%.d` are both accepted.
    PlatformResult<std::size_t> parse_number() {
        std::size_t value = 0;
        while (position_ < text_.size() && is_digit(text_[position_])) {
            value = value * 10 + static_cast<std::size_t>(text_[position_++] - '0');
            // Testing at every digit stops a long run before `value` can overflow and bounds the
            // padding one directive can ask for.
            if (value > terminfo_expansion_limit)
                return err(invalid("a width is too large"));
        }
        return value;
    }

    // Reads `n}` of `%{n}`. No sign is accepted, so a negative number has to be computed:
    // `%{0}%{1}%-` leaves -1.
    PlatformResult<Directive> parse_constant(Directive directive) {
        std::int64_t value = 0;
        std::size_t start = position_;
        while (position_ < text_.size() && is_digit(text_[position_])) {
            value = value * 10 + (text_[position_++] - '0');
            // At most 2147483647 is carried into the next multiplication by ten, so the 64-bit
            // `value` cannot overflow.
            if (value > INT32_MAX)
                return err(invalid("a constant is too large"));
        }
        if (position_ == start || position_ >= text_.size() || text_[position_] != '}') {
            return err(invalid("a malformed number constant"));
        }
        ++position_;
        directive.constant = static_cast<std::int32_t>(value);
        return directive;
    }

    PlatformResult<void> push(TerminfoValue value) {
        if (stack_.size() >= stack_limit)
            return err(invalid("the stack overflows"));
        stack_.push_back(std::move(value));
        return {};
    }

    PlatformResult<TerminfoValue> pop() {
        if (stack_.empty())
            return err(invalid("the stack underflows"));
        TerminfoValue value = std::move(stack_.back());
        stack_.pop_back();
        return value;
    }

    // A text is an error even when it consists of digits; it is not parsed into a number.
    PlatformResult<std::int32_t> pop_number() {
        auto value = pop();
        if (!value)
            return err(std::move(value).error());
        if (auto* number = std::get_if<std::int32_t>(&*value))
            return *number;
        return err(invalid("a text where a number is expected"));
    }

    // Lets `%s` and `%l` take numbers too, by way of their formatted text.
    static std::string text_of(const TerminfoValue& value) {
        if (auto* text = std::get_if<std::string>(&value))
            return *text;
        return format_terminfo_number(std::get<std::int32_t>(value), TerminfoFormat{});
    }

    // Lower-case names are slots of this expansion alone, upper-case names are the caller's and
    // outlive it. Other characters give null, which `%P` and `%g` turn into an error.
    TerminfoValue* variable(char name) {
        if (name >= 'a' && name <= 'z')
            return &dynamic_[static_cast<std::size_t>(name - 'a')];
        if (name >= 'A' && name <= 'Z') {
            return &statics_.values[static_cast<std::size_t>(name - 'A')];
        }
        return nullptr;
    }

    PlatformResult<void> execute(const Directive& directive) {
        switch (directive.op) {
            case '%':
                output_ += '%';
                return {};
            case 'c': {
                auto value = pop_number();
                if (!value)
                    return err(std::move(value).error());
                // Only the low byte is written: 321 is 0x141 and comes out as 0x41, the letter
                // `A`.
                output_ += static_cast<char>(static_cast<std::uint32_t>(*value) & 0xFFu);
                return {};
            }
            case 'd':
            case 'o':
            case 'x':
            case 'X':
            case 's':
                return convert(directive);
            case 'p': {
                if (directive.operand < '1' || directive.operand > '9') {
                    return err(invalid("a parameter number outside 1 to 9"));
                }
                return push(parameters_[static_cast<std::size_t>(directive.operand - '1')]);
            }
            case 'P': {
                TerminfoValue* target = variable(directive.operand);
                if (!target)
                    return err(invalid("a variable name outside a-z and A-Z"));
                // Popping comes before the assignment, so an empty stack leaves the variable
                // unchanged.
                auto value = pop();
                if (!value)
                    return err(std::move(value).error());
                *target = std::move(*value);
                return {};
            }
            case 'g': {
                TerminfoValue* source = variable(directive.operand);
                if (!source)
                    return err(invalid("a variable name outside a-z and A-Z"));
                return push(*source);
            }
            case '\'':
                // The step through `unsigned char` keeps bytes above 127 positive: 0xE9 pushes 233
                // even where `char` is signed.
                return push(
                    static_cast<std::int32_t>(static_cast<unsigned char>(directive.operand)));
            case '{':
                return push(directive.constant);
            case 'l': {
                auto value = pop();
                if (!value)
                    return err(std::move(value).error());
                // A number counts by its text, so 120 has length 3.
                return push(static_cast<std::int32_t>(text_of(*value).size()));
            }
            case '!':
            case '~': {
                auto value = pop_number();
                if (!value)
                    return err(std::move(value).error());
                return push(directive.op == '!' ? std::int32_t{*value == 0} : ~*value);
            }
            case 'i':
                // Moves the first two parameters from counting at 0 to counting at 1: 4 and 9
                // become 5 and 10 for every later `%p`. Texts are left alone, and the unsigned
                // addition wraps where a signed one would be undefined.
                for (std::size_t i = 0; i < 2; ++i) {
                    if (auto* number = std::get_if<std::int32_t>(&parameters_[i])) {
                        *number =
                            static_cast<std::int32_t>(static_cast<std::uint32_t>(*number) + 1u);
                    }
                }
                return {};
            // Running over these does nothing; they matter only to `skip`, which uses them to
            // track nesting.
            case '?':
            case ';':
                return {};
            case 't': {
                auto condition = pop_number();
                if (!condition)
                    return err(std::move(condition).error());
                // A nonzero condition simply runs on into the then-part. After a zero, execution
                // resumes behind the `%e`, where another condition with its own `%t` may follow
                // and form an else-if chain.
                if (*condition == 0)
                    return skip(true);
                return {};
            }
            // Meeting `%e` while running means a then-part has just finished, so all remaining
            // branches up to the matching `%;` are passed over, further `%e` included.
            case 'e':
                return skip(false);
            default:
                return binary(directive.op);
        }
    }

    PlatformResult<void> convert(const Directive& directive) {
        TerminfoFormat format = directive.format.value_or(TerminfoFormat{});
        format.conversion = directive.op;
        if (directive.op == 's') {
            auto value = pop();
            if (!value)
                return err(std::move(value).error());
            output_ += format_terminfo_text(text_of(*value), format);
            return {};
        }
        auto value = pop_number();
        if (!value)
            return err(std::move(value).error());
        output_ += format_terminfo_number(*value, format);
        return {};
    }

    PlatformResult<void> binary(char op) {
        static constexpr std::string_view operators = "+-*/m&|^=<>AO";
        // Tested before anything is popped, so an unknown letter is reported by name and not as a
        // stack underflow. An operator added to the switch must be listed here as well.
        if (operators.find(op) == std::string_view::npos) {
            return err(invalid(std::string("an unknown directive %") + op));
        }
        // The right operand was pushed last and comes off first: with 12 as the parameter,
        // `%p1%{8}%-` computes 12 - 8 and pushes 4.
        auto right = pop_number();
        if (!right)
            return err(std::move(right).error());
        auto left = pop_number();
        if (!left)
            return err(std::move(left).error());
        // In 64 bits no operation on two 32-bit values overflows. Even -2147483648 / -1 is well
        // defined: it gives 2147483648, which wraps back to -2147483648 in the final conversion.
        std::int64_t a = *left;
        std::int64_t b = *right;
        std::int64_t result = 0;
        switch (op) {
            case '+':
                result = a + b;
                break;
            case '-':
                result = a - b;
                break;
            case '*':
                result = a * b;
                break;
            // Division by zero gives 0, as the system's own expansion does.
            case '/':
                result = b == 0 ? 0 : a / b;
                break;
            case 'm':
                result = b == 0 ? 0 : a % b;
                break;
            case '&':
                result = a & b;
                break;
            case '|':
                result = a | b;
                break;
            case '^':
                result = a ^ b;
                break;
            case '=':
                result = a == b;
                break;
            case '<':
                result = a < b;
                break;
            case '>':
                result = a > b;
                break;
            case 'A':
                result = a != 0 && b != 0;
                break;
            case 'O':
                result = a != 0 || b != 0;
                break;
        }
        // Results wrap around to 32 bits, as the arithmetic of `int` does on every target.
        return push(static_cast<std::int32_t>(static_cast<std::uint32_t>(result & 0xFFFFFFFF)));
    }

    // Moves past the part of a conditional that is not taken: after a false `%t` to just past
    // the `%e` or `%;` of the same level, after a finished then-part to just past its `%;`.
    PlatformResult<void> skip(bool stop_at_else) {
        // Counts conditionals opened inside the skipped part, so that their `%e` and `%;` do not
        // end it. Skipping `a%?b%;c%;` goes to 1, back to 0, and stops at the last `%;`.
        int depth = 0;
        while (position_ < text_.size()) {
            if (text_[position_++] != '%')
                continue;
            // Parsing whole directives keeps the second `%` of `%'%'` from being taken for a new
            // one. It also means that a malformed directive fails the expansion even in a branch
            // that is not taken.
            auto directive = parse_directive();
            if (!directive)
                return err(std::move(directive).error());
            if (directive->op == '?') {
                ++depth;
            } else if (directive->op == ';') {
                if (depth == 0)
                    return {};
                --depth;
            } else if (directive->op == 'e' && depth == 0 && stop_at_else) {
                return {};
            }
        }
        // A conditional without its `%;` is accepted: `run` finds the text used up and returns
        // what it has.
        return {};
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::array<TerminfoValue, parameter_count> parameters_;
    // Fresh for each expansion, since each call makes a new `Expander`.
    std::array<TerminfoValue, 26> dynamic_{};
    TerminfoStaticVariables& statics_;
    std::vector<TerminfoValue> stack_;
    std::string output_;
};

}  // namespace

// With the parameter 12, `%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;` gives `94`: 12 < 8 is 0, so `skip`
// moves to the else-part, which writes 9 and then 12 - 8. With 3 it gives `33`. After a failure,
// `statics` keeps whatever `%P` had already stored in it.
PlatformResult<std::string> expand_terminfo(std::string_view capability,
                                            std::span<const TerminfoValue> parameters,
                                            TerminfoStaticVariables& statics) {
    if (parameters.size() > parameter_count) {
        return err(invalid("more than nine parameters"));
    }
    return Expander(capability, parameters, statics).run();
}

}  // namespace caserun
