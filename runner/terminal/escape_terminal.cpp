/*
 * Colours text by writing a terminal's own control strings into the same stream as the text, so
 * colour and text keep their order without a flush. A colour operation picks a capability from the
 * description, expands it with `expand_terminfo`, strips the padding requests and writes the rest.
 * An expansion error is returned before any byte of that string is written. The static variables
 * are shared by all expansions of one terminal object.
 */
#include "runner/terminal/escape_terminal.h"

#include <array>
#include <utility>

#include "runner/terminal/terminfo_expand.h"

namespace caserun {
namespace {

// A padding request such as `$<2>` or `$<5.5*/>` asks the writer of the string to wait; it is
// not meant for the terminal, which would show it as text.
std::string without_padding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, "$<") == 0) {
            std::size_t end = at + 2;
            const std::size_t digits_start = end;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            // A number must follow `$<`. Anything malformed, such as `$<x>`, is copied as it
            // stands: the `$` is pushed below and the scan resumes at the `<`.
            bool well_formed = end > digits_start;
            if (well_formed && end < text.size() && text[end] == '.') {
                ++end;
                while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                    ++end;
            }
            while (end < text.size() && (text[end] == '*' || text[end] == '/'))
                ++end;
            if (well_formed && end < text.size() && text[end] == '>') {
                at = end + 1;
                continue;
            }
        }
        out.push_back(text[at++]);
    }
    return out;
}

class EscapeTerminal final : public TerminalWriter {
  public:
    // `colour_count_` is computed from the member `description_`, not from the moved-out
    // parameter, so `description_` has to stay declared before it.
    EscapeTerminal(std::unique_ptr<TerminalWriter> out, TerminfoDescription description)
        : out_(std::move(out)),
          description_(std::move(description)),
          colour_count_(colour_count_of(description_)) {}

    PlatformResult<void> write(std::string_view bytes) override { return out_->write(bytes); }
    PlatformResult<void> flush() override { return out_->flush(); }
    bool is_terminal_writer() const override { return true; }

    PlatformResult<void> set_foreground(int colour) override {
        // Without the bright colours, the bright forms fall back to their plain ones.
        if (colour >= 8 && colour <= 15 && colour >= colour_count_)
            colour -= 8;
        // Numbers below 0 are no colour at all.
        if (colour < 0 || colour >= colour_count_)
            return {};
        // Not null here: a colour below `colour_count_` means the count is above 0, which
        // `colour_count_of` gives only when "setaf" exists. With 8 colours, 12 has become 4 by
        // now; with 16 it is still 12.
        const std::string* setaf = description_.string("setaf");
        std::array<TerminfoValue, 1> parameters{static_cast<std::int32_t>(colour)};
        return write_expanded(*setaf, parameters);
    }

    PlatformResult<void> reset_colour() override {
        // The first string present wins. "sgr" is expanded without parameters, which then all
        // count as 0 and so ask for no attribute.
        for (std::string_view name : {"sgr0", "sgr", "op"}) {
            if (const std::string* reset = description_.string(name)) {
                return write_expanded(*reset, {});
            }
        }
        return {};
    }

  private:
    PlatformResult<void> write_expanded(const std::string& capability,
                                        std::span<const TerminfoValue> parameters) {
        auto expanded = expand_terminfo(capability, parameters, statics_);
        if (!expanded)
            return err(std::move(expanded).error());
        return out_->write(without_padding(*expanded));
    }

    std::unique_ptr<TerminalWriter> out_;
    TerminfoDescription description_;
    std::int32_t colour_count_;
    // Kept across calls so that a value stored by `%PA` in one string can be read by `%gA` in a
    // later one.
    TerminfoStaticVariables statics_;
};

}  // namespace

std::int32_t colour_count_of(const TerminfoDescription& description) {
    if (!description.string("setaf") || !description.string("setab"))
        return 0;
    return description.number("colors").value_or(0);
}

std::unique_ptr<TerminalWriter> make_escape_terminal(std::unique_ptr<TerminalWriter> out,
                                                     TerminfoDescription description) {
    return std::make_unique<EscapeTerminal>(std::move(out), std::move(description));
}

}  // namespace caserun
