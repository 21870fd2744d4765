// Every count and offset in the file is checked against the bytes actually present, so a
// hostile file can neither read out of bounds nor make us allocate more than its own size.

#include "runner/terminal/terminfo_file.h"

#include <algorithm>
#include <cstddef>

#include "runner/terminal/terminfo_names.h"

namespace caserun {
namespace {

constexpr int legacy_magic = 0432;
constexpr int wide_number_magic = 01036;
constexpr int absent = -1;
constexpr int cancelled = -2;

// A cursor over the file; every read fails instead of passing the end.
class ByteReader {
  public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::size_t position() const { return position_; }
    bool at_end() const { return position_ == bytes_.size(); }

    std::optional<std::string_view> take(std::size_t count) {
        if (count > bytes_.size() - position_)
            return std::nullopt;
        std::string_view taken = bytes_.substr(position_, count);
        position_ += count;
        return taken;
    }

    std::optional<std::int32_t> read_i16() {
        auto raw = take(2);
        if (!raw)
            return std::nullopt;
        auto value = static_cast<std::uint16_t>(byte_at(*raw, 0) | (byte_at(*raw, 1) << 8));
        return static_cast<std::int16_t>(value);
    }

    std::optional<std::int32_t> read_i32() {
        auto raw = take(4);
        if (!raw)
            return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t i = 4; i-- > 0;)
            value = (value << 8) | byte_at(*raw, i);
        return static_cast<std::int32_t>(value);
    }

    // The sections after an odd-sized one start on an even offset.
    bool align_even() { return position_ % 2 == 0 || take(1).has_value(); }

    static std::uint32_t byte_at(std::string_view raw, std::size_t index) {
        return static_cast<unsigned char>(raw[index]);
    }

  private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

std::optional<std::size_t> read_count(ByteReader& reader) {
    auto value = reader.read_i16();
    if (!value || *value < 0)
        return std::nullopt;
    return static_cast<std::size_t>(*value);
}

// The NUL-terminated string at `offset` of `table`.
std::optional<std::string_view> string_at(std::string_view table, std::int32_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= table.size())
        return std::nullopt;
    std::size_t end = table.find('\0', static_cast<std::size_t>(offset));
    if (end == std::string_view::npos)
        return std::nullopt;
    return table.substr(static_cast<std::size_t>(offset), end - offset);
}

// Offsets may all point at one long string; copying it for each of them could take thousands
// of times the file's size. In a real file every string value and every extended name has
// bytes of its own, so together they never come to more bytes than the file has; the standard
// names are our own and do not count.
class HeldBytes {
  public:
    explicit HeldBytes(std::size_t limit) : left_(limit) {}

    bool take(std::size_t count) {
        if (count > left_)
            return false;
        left_ -= count;
        return true;
    }

  private:
    std::size_t left_;
};

struct Sections {
    std::string_view booleans;
    std::vector<std::int32_t> numbers;
    std::vector<std::int32_t> string_offsets;
};

// Booleans, the alignment byte, numbers and string offsets: the same layout in the standard
// part and in the extended part.
std::optional<Sections> read_sections(ByteReader& reader, std::size_t boolean_count,
                                      std::size_t number_count, std::size_t string_count,
                                      bool wide_numbers) {
    Sections sections;
    auto booleans = reader.take(boolean_count);
    if (!booleans || !reader.align_even())
        return std::nullopt;
    sections.booleans = *booleans;
    std::size_t number_size = wide_numbers ? 4 : 2;
    auto numbers = reader.take(number_count * number_size);
    if (!numbers)
        return std::nullopt;
    ByteReader number_reader(*numbers);
    for (std::size_t i = 0; i < number_count; ++i) {
        auto value = wide_numbers ? number_reader.read_i32() : number_reader.read_i16();
        sections.numbers.push_back(*value);
    }
    auto offsets = reader.take(string_count * 2);
    if (!offsets)
        return std::nullopt;
    ByteReader offset_reader(*offsets);
    for (std::size_t i = 0; i < string_count; ++i) {
        sections.string_offsets.push_back(*offset_reader.read_i16());
    }
    return sections;
}

bool is_present(std::int32_t value) {
    return value >= 0;
}

bool is_valid_marker(std::int32_t value) {
    return value >= 0 || value == absent || value == cancelled;
}

// Stores the standard part under the names of the standard order; slots beyond the known
// names come from a newer format revision and are skipped.
bool store_standard(const Sections& sections, std::string_view table, HeldBytes& held,
                    TerminfoDescription& description) {
    auto boolean_names = standard_boolean_names();
    for (std::size_t i = 0; i < sections.booleans.size() && i < boolean_names.size(); ++i) {
        if (sections.booleans[i] == 1)
            description.booleans.emplace(boolean_names[i]);
    }
    auto number_names = standard_number_names();
    for (std::size_t i = 0; i < sections.numbers.size(); ++i) {
        std::int32_t value = sections.numbers[i];
        if (!is_valid_marker(value))
            return false;
        if (i < number_names.size() && is_present(value)) {
            description.numbers.emplace(number_names[i], value);
        }
    }
    auto string_names = standard_string_names();
    for (std::size_t i = 0; i < sections.string_offsets.size(); ++i) {
        std::int32_t offset = sections.string_offsets[i];
        if (!is_valid_marker(offset))
            return false;
        if (!is_present(offset))
            continue;
        auto value = string_at(table, offset);
        if (!value)
            return false;
        if (i >= string_names.size())
            continue;
        if (!held.take(value->size()))
            return false;
        description.strings.emplace(string_names[i], *value);
    }
    return true;
}

// The extended part: its string table holds the string values first and then the names of
// every extended capability, booleans, numbers and strings in that order. Name offsets count
// from the end of the last value.
bool read_extended(ByteReader& reader, bool wide_numbers, HeldBytes& held,
                   TerminfoDescription& description) {
    if (!reader.align_even())
        return false;
    auto boolean_count = read_count(reader);
    auto number_count = read_count(reader);
    auto string_count = read_count(reader);
    auto item_count = read_count(reader);
    auto table_size = read_count(reader);
    if (!boolean_count || !number_count || !string_count || !item_count || !table_size) {
        return false;
    }
    auto sections =
        read_sections(reader, *boolean_count, *number_count, *string_count, wide_numbers);
    if (!sections)
        return false;
    std::size_t name_count = *boolean_count + *number_count + *string_count;
    std::vector<std::int32_t> name_offsets;
    auto raw_name_offsets = reader.take(name_count * 2);
    if (!raw_name_offsets)
        return false;
    ByteReader name_offset_reader(*raw_name_offsets);
    for (std::size_t i = 0; i < name_count; ++i) {
        name_offsets.push_back(*name_offset_reader.read_i16());
    }
    auto table = reader.take(*table_size);
    if (!table)
        return false;

    std::vector<std::optional<std::string_view>> values;
    std::size_t names_start = 0;
    for (std::int32_t offset : sections->string_offsets) {
        if (!is_valid_marker(offset))
            return false;
        if (!is_present(offset)) {
            values.emplace_back();
            continue;
        }
        auto value = string_at(*table, offset);
        if (!value)
            return false;
        names_start = std::max(names_start, static_cast<std::size_t>(offset) + value->size() + 1);
        values.push_back(value);
    }
    std::string_view names_table = table->substr(names_start);
    std::vector<std::string_view> names;
    for (std::int32_t offset : name_offsets) {
        auto name = string_at(names_table, offset);
        if (!name)
            return false;
        names.push_back(*name);
    }

    std::size_t next_name = 0;
    for (char flag : sections->booleans) {
        std::string_view name = names[next_name++];
        if (flag != 1)
            continue;
        if (!held.take(name.size()))
            return false;
        description.booleans.emplace(name);
    }
    for (std::int32_t value : sections->numbers) {
        std::string_view name = names[next_name++];
        if (!is_valid_marker(value))
            return false;
        if (!is_present(value))
            continue;
        if (!held.take(name.size()))
            return false;
        description.numbers.insert_or_assign(std::string(name), value);
    }
    for (const auto& value : values) {
        std::string_view name = names[next_name++];
        if (!value)
            continue;
        if (!held.take(name.size() + value->size()))
            return false;
        description.strings.insert_or_assign(std::string(name), std::string(*value));
    }
    return true;
}

std::vector<std::string> split_names(std::string_view field) {
    std::vector<std::string> names;
    while (true) {
        std::size_t bar = field.find('|');
        names.emplace_back(field.substr(0, bar));
        if (bar == std::string_view::npos)
            return names;
        field.remove_prefix(bar + 1);
    }
}

}  // namespace

const std::string* TerminfoDescription::string(std::string_view name) const {
    auto found = strings.find(name);
    return found == strings.end() ? nullptr : &found->second;
}

std::optional<std::int32_t> TerminfoDescription::number(std::string_view name) const {
    auto found = numbers.find(name);
    if (found == numbers.end())
        return std::nullopt;
    return found->second;
}

std::optional<TerminfoDescription> parse_terminfo(std::string_view bytes) {
    ByteReader reader(bytes);
    auto magic = reader.read_i16();
    if (!magic || (*magic != legacy_magic && *magic != wide_number_magic))
        return std::nullopt;
    bool wide_numbers = *magic == wide_number_magic;
    auto names_size = read_count(reader);
    auto boolean_count = read_count(reader);
    auto number_count = read_count(reader);
    auto string_count = read_count(reader);
    auto table_size = read_count(reader);
    if (!names_size || !boolean_count || !number_count || !string_count || !table_size) {
        return std::nullopt;
    }

    auto names_field = reader.take(*names_size);
    if (!names_field)
        return std::nullopt;
    std::size_t names_end = names_field->find('\0');
    if (names_end == std::string_view::npos)
        return std::nullopt;

    auto sections =
        read_sections(reader, *boolean_count, *number_count, *string_count, wide_numbers);
    if (!sections)
        return std::nullopt;
    auto table = reader.take(*table_size);
    if (!table)
        return std::nullopt;

    TerminfoDescription description;
    description.names = split_names(names_field->substr(0, names_end));
    HeldBytes held(bytes.size());
    if (!store_standard(*sections, *table, held, description))
        return std::nullopt;
    // A file may end after its string table, or after that table's alignment byte.
    bool only_alignment_left = reader.position() % 2 == 1 && bytes.size() - reader.position() == 1;
    if (!reader.at_end() && !only_alignment_left) {
        if (!read_extended(reader, wide_numbers, held, description))
            return std::nullopt;
    }
    return description;
}

}  // namespace caserun
