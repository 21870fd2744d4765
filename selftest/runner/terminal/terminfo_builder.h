/*
 * Turns a TerminfoSource into the bytes of a compiled terminfo description, so that tests can
 * shape a file exactly without running `tic`. TerminfoBuilder appends to one buffer in file order:
 * header, names, booleans, numbers, string offsets and string table, then an extended section if
 * the source has extended capabilities. Counts and offsets come before the data they describe, so
 * the string tables are gathered before anything of their section is written. Standard
 * capabilities are placed by the shared name lists, and a name not found there is left out.
 */
#pragma once
// Writes compiled description files by hand, in either number format, for the reader's tests.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/terminal/terminfo_names.h"

namespace caserun::testing {

/// A capability value marker of the file format.
inline constexpr std::int32_t absent_value = -1;
// Both markers are negative, so neither can be taken for an offset, which starts at 0.
inline constexpr std::int32_t cancelled_value = -2;

// A default source already builds an entry of 30 bytes: 12 of header, 17 of names and the closing
// zero.
struct TerminfoSource {
    std::string names = "test|a test entry";
    // Changes the magic number and the width of numbers only; counts and string offsets stay at 16
    // bits.
    bool wide_numbers = false;
    /// Standard capabilities by name; booleans hold the stored byte.
    std::map<std::string, int> booleans;
    // A value may also be one of the markers above. In the narrow format only the low 16 bits are
    // stored.
    std::map<std::string, std::int32_t> numbers;
    std::map<std::string, std::string> strings;
    /// Standard strings stored with a marker instead of a value.
    std::map<std::string, std::int32_t> string_markers;
    /// Extended capabilities in file order; a string without a value is cancelled.
    std::vector<std::pair<std::string, int>> extended_booleans;
    std::vector<std::pair<std::string, std::int32_t>> extended_numbers;
    // The builder does not sort these lists, so the order given here is the order in the file.
    std::vector<std::pair<std::string, std::optional<std::string>>> extended_strings;
};

/// Where the parts of a built file begin.
struct TerminfoLayout {
    // Leaves out the padding byte that may follow before the extended section.
    std::size_t standard_end = 0;  ///< end of the standard string table
};

// Used through build() alone, which makes one builder per file, so the buffer starts empty.
class TerminfoBuilder {
  public:
    static std::string build(const TerminfoSource& source, TerminfoLayout* layout = nullptr) {
        TerminfoBuilder builder(source);
        return builder.write(layout);
    }

  private:
    explicit TerminfoBuilder(const TerminfoSource& source) : source_(source) {}

    // The number of slots up to the last one in use: capabilities at positions 0 and 4 give 5, and
    // the unused slots 1 to 3 still have to be written. With no match the section is empty.
    static std::size_t slot_count(std::span<const std::string_view> order, const auto& values) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (values.count(std::string(order[i])))
                count = i + 1;
        }
        return count;
    }

    // Low byte first: 300 is stored as 2C 01, and the marker -1 as FF FF.
    void put16(std::int32_t value) {
        out_ += static_cast<char>(value & 0xFF);
        out_ += static_cast<char>((value >> 8) & 0xFF);
    }
    // The low half goes first: 100000 becomes A0 86 01 00. The shift keeps the sign, so -1 fills
    // all four bytes with FF.
    void put_number(std::int32_t value) {
        put16(value);
        if (source_.wide_numbers)
            put16(value >> 16);
    }
    // Pads by the size of the whole file so far, so the next section starts at an even offset.
    void align() {
        if (out_.size() % 2 == 1)
            out_ += '\0';
    }

    std::string write(TerminfoLayout* layout) {
        auto boolean_order = standard_boolean_names();
        auto number_order = standard_number_names();
        auto string_order = standard_string_names();
        std::size_t booleans = slot_count(boolean_order, source_.booleans);
        std::size_t numbers = slot_count(number_order, source_.numbers);
        // Joins the names of real strings and of markers, since either kind needs its slot; only
        // the keys matter.
        std::map<std::string, int> all_strings;
        for (const auto& entry : source_.strings)
            all_strings[entry.first] = 0;
        for (const auto& entry : source_.string_markers)
            all_strings[entry.first] = 0;
        std::size_t strings = slot_count(string_order, all_strings);

        std::string table;
        std::vector<std::int32_t> offsets;
        for (std::size_t i = 0; i < strings; ++i) {
            std::string name(string_order[i]);
            // A name given both a value and a marker is stored with its value.
            if (auto found = source_.strings.find(name); found != source_.strings.end()) {
                // The offset is the table size before the string is added, so the first string is
                // at 0.
                offsets.push_back(static_cast<std::int32_t>(table.size()));
                table += found->second;
                table += '\0';
            } else if (auto marker = source_.string_markers.find(name);
                       marker != source_.string_markers.end()) {
                offsets.push_back(marker->second);
            } else {
                offsets.push_back(absent_value);
            }
        }

        // The six header words start here. The magic number tells the reader how wide the numbers
        // are: 01036 for 32 bits, 0432 for 16.
        put16(source_.wide_numbers ? 01036 : 0432);
        // The size of the names section counts its closing zero.
        put16(static_cast<std::int32_t>(source_.names.size() + 1));
        put16(static_cast<std::int32_t>(booleans));
        put16(static_cast<std::int32_t>(numbers));
        put16(static_cast<std::int32_t>(strings));
        put16(static_cast<std::int32_t>(table.size()));
        out_ += source_.names;
        out_ += '\0';
        for (std::size_t i = 0; i < booleans; ++i) {
            auto found = source_.booleans.find(std::string(boolean_order[i]));
            out_ += static_cast<char>(found == source_.booleans.end() ? 0 : found->second);
        }
        // The names and booleans can end at an odd offset, while the numbers must start at an even
        // one.
        align();
        for (std::size_t i = 0; i < numbers; ++i) {
            auto found = source_.numbers.find(std::string(number_order[i]));
            put_number(found == source_.numbers.end() ? absent_value : found->second);
        }
        for (std::int32_t offset : offsets)
            put16(offset);
        out_ += table;
        // Taken before the extended section adds its padding, so a cut here leaves exactly the
        // standard part.
        if (layout)
            layout->standard_end = out_.size();
        if (!source_.extended_booleans.empty() || !source_.extended_numbers.empty() ||
            !source_.extended_strings.empty()) {
            write_extended();
        }
        return out_;
    }

    void write_extended() {
        align();
        std::string values;
        std::vector<std::int32_t> value_offsets;
        for (const auto& entry : source_.extended_strings) {
            // A cancelled string takes no bytes in the value table, but it keeps its place among
            // the offsets and its name is still written below.
            if (!entry.second) {
                value_offsets.push_back(cancelled_value);
                continue;
            }
            value_offsets.push_back(static_cast<std::int32_t>(values.size()));
            values += *entry.second;
            values += '\0';
        }
        std::string names;
        std::vector<std::int32_t> name_offsets;
        // Name offsets count from the start of the names, not from the start of the joined table,
        // so the first name is at 0 even when values stand before it.
        auto add_name = [&](const std::string& name) {
            name_offsets.push_back(static_cast<std::int32_t>(names.size()));
            names += name;
            names += '\0';
        };
        // Names must follow the order of the capabilities, booleans, then numbers, then strings,
        // because nothing else links a name to its value.
        for (const auto& entry : source_.extended_booleans)
            add_name(entry.first);
        for (const auto& entry : source_.extended_numbers)
            add_name(entry.first);
        for (const auto& entry : source_.extended_strings)
            add_name(entry.first);

        put16(static_cast<std::int32_t>(source_.extended_booleans.size()));
        put16(static_cast<std::int32_t>(source_.extended_numbers.size()));
        put16(static_cast<std::int32_t>(source_.extended_strings.size()));
        // Counts the offsets of values and names together: one boolean, one number and two strings
        // give 2 + 4 = 6.
        put16(static_cast<std::int32_t>(value_offsets.size() + name_offsets.size()));
        put16(static_cast<std::int32_t>(values.size() + names.size()));
        for (const auto& entry : source_.extended_booleans)
            out_ += static_cast<char>(entry.second);
        // An odd number of extended booleans leaves the size odd, so it is evened out again before
        // the numbers.
        align();
        for (const auto& entry : source_.extended_numbers)
            put_number(entry.second);
        for (std::int32_t offset : value_offsets)
            put16(offset);
        for (std::int32_t offset : name_offsets)
            put16(offset);
        // Values go before names, in the same order as their offsets above.
        out_ += values;
        out_ += names;
    }

    // A reference, which is enough because the builder lives only inside build().
    const TerminfoSource& source_;
    std::string out_;
};

}  // namespace caserun::testing
