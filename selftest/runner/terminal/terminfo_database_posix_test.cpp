// The reader and the expander against the system's own terminal tools: every entry of the
// machine's database, and entries compiled here with `tic`.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "runner/terminal/escape_terminal.h"
#include "runner/terminal/terminfo_expand.h"
#include "runner/terminal/terminfo_file.h"
#include "runner/terminal/terminfo_names.h"
#include "selftest/runner/terminal/expansion_cases.h"
#include "selftest/runner/terminal/system_tools_posix.h"
#include "selftest/runner/terminal/terminfo_search_fixture.h"
#include "selftest/support/recording_writer.h"

namespace caserun {
namespace {

namespace fs = std::filesystem;
using testing::shell_quoted;
using testing::visible;

// One file of the system database, with its bytes already in memory so that the checks can parse
// it on several threads.
struct DatabaseEntry {
    // The root of the database and not the first-letter directory, because it is handed to the
    // tools as TERMINFO.
    std::string directory;
    std::string name;
    std::string bytes;
};

// The regular files of the system database; aliases (symbolic links) repeat their target.
std::vector<DatabaseEntry> system_entries() {
    std::vector<DatabaseEntry> entries;
    for (const char* directory : {"/usr/share/terminfo", "/lib/terminfo"}) {
        // With an error code, a directory that cannot be opened gives an empty range instead of an
        // exception, so a machine with only one of the two paths still works.
        std::error_code error;
        for (const auto& level : fs::directory_iterator(directory, error)) {
            for (const auto& file : fs::directory_iterator(level.path(), error)) {
                // is_regular_file follows links and is true for a link to a file, so links need
                // the second test.
                if (!file.is_regular_file() || file.is_symlink())
                    continue;
                // A name found under both roots gives two entries, each compared against its own
                // root.
                entries.push_back(
                    {directory, file.path().filename().string(), testing::file_bytes(file.path())});
            }
        }
    }
    return entries;
}

// Delays (`$<..>`) are no parameters: the escape-sequence terminal writes them as they
// stand, while `tput` leaves them out when its output is no terminal. They are taken out of
// our bytes before comparing.
std::string without_delays(const std::string& bytes) {
    static const std::regex delay(R"(\$<[0-9.]*[*/]*>)");
    return std::regex_replace(bytes, delay, "");
}

// Runs `check` over `items` on a few threads; returns the failure texts in item order.
template <class Item, class Check>
std::vector<std::string> run_parallel(const std::vector<Item>& items, Check check) {
    // hardware_concurrency may return 0 when the number is unknown; the lower bound still gives
    // one worker, and the upper bound limits how many tool processes run at once.
    std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::future<std::vector<std::string>>> parts;
    for (std::size_t worker = 0; worker < workers; ++worker) {
        // `worker` is captured by value because the loop changes it. The rest is captured by
        // reference, which holds because every future is waited for before this function returns.
        parts.push_back(std::async(std::launch::async, [&, worker] {
            std::vector<std::string> failures;
            // Each worker takes every `workers`-th item: with four workers, worker 1 handles items
            // 1, 5, 9 and so on. No item is shared, but `check` itself runs on several threads at
            // once and must not change common state.
            for (std::size_t i = worker; i < items.size(); i += workers) {
                // An empty text means that the item passed.
                std::string failure = check(items[i]);
                if (!failure.empty())
                    failures.push_back(failure);
            }
            return failures;
        }));
    }
    std::vector<std::string> failures;
    for (auto& part : parts) {
        // get() waits for the worker and passes on an exception thrown by `check`.
        auto found = part.get();
        failures.insert(failures.end(), found.begin(), found.end());
    }
    return failures;
}

// Loads the machine's database once per test and skips where the tools or the database are
// missing. The tests hand the entries to run_parallel and compare this program's reading with that
// of `infocmp` and `tput`.
class SystemDatabase : public testing::TerminfoTree {
  protected:
    void SetUp() override {
        if (!testing::tool_exists("tput") || !testing::tool_exists("infocmp")) {
            // GTEST_SKIP returns from SetUp, and GoogleTest then does not run the test body.
            GTEST_SKIP() << "tput or infocmp is not installed (Debian package ncurses-bin)";
        }
        entries_ = system_entries();
        if (entries_.empty())
            GTEST_SKIP() << "no terminal database on this machine (Debian packages ncurses-base, "
                            "ncurses-term)";
        TerminfoTree::SetUp();
    }

    std::vector<DatabaseEntry> entries_;
};

// The names, booleans and numbers of every entry, standard and extended, as `infocmp` lists
// them; this checks the section layout and the standard name order on real files.
TEST_F(SystemDatabase, ReadsEveryEntryAsTheSystemDoes) {
    // The return type is spelled out because the branches return both literals and strings.
    auto failures = run_parallel(entries_, [](const DatabaseEntry& entry) -> std::string {
        auto description = parse_terminfo(entry.bytes);
        if (!description)
            return entry.name + ": not read";
        // "-1" puts one capability on a line and "-x" includes the extended ones. TERMINFO makes
        // the tool read from the root the bytes came from.
        std::string listing =
            testing::shell_output("TERMINFO=" + shell_quoted(entry.directory) +
                                  " infocmp -1 -x -q " + shell_quoted(entry.name));
        std::set<std::string> expected;
        std::istringstream lines(listing);
        std::string line;
        while (std::getline(lines, line)) {
            // Capability lines start with a tab, unlike comments and the line of names. The
            // shortest one holds the tab, one character and the comma.
            if (line.size() < 3 || line[0] != '\t')
                continue;
            // The line "\tcols#80," has nine characters; seven from index 1 leave "cols#80".
            std::string capability = line.substr(1, line.size() - 2);  // without the comma
            // The first mark separates name and value; a string value may hold further '=' or '#'
            // characters.
            std::size_t mark = capability.find_first_of("=#");
            if (mark == std::string::npos) {
                // Cancelled capabilities ("name@") are listed, but count as absent.
                if (capability.back() == '@')
                    continue;
                expected.insert("bool " + capability);
            } else if (capability[mark] == '#') {
                // Base 0 accepts hexadecimal as well as decimal, so "0x10000" and "65536" give the
                // same text.
                expected.insert("num " + capability.substr(0, mark) + "=" +
                                std::to_string(std::stol(capability.substr(mark + 1), nullptr, 0)));
            } else {
                // Only the name is kept: the listing shows string values in source notation, while
                // the description holds the stored bytes.
                expected.insert("str " + capability.substr(0, mark));
            }
        }
        // Built with the same prefixes as `expected`, for example "bool am" or "num cols=80", so
        // that two sets can be compared whole.
        std::set<std::string> actual;
        for (const auto& name : description->booleans)
            actual.insert("bool " + name);
        for (const auto& [name, value] : description->numbers) {
            actual.insert("num " + name + "=" + std::to_string(value));
        }
        for (const auto& [name, value] : description->strings)
            actual.insert("str " + name);
        if (actual == expected)
            return "";
        // Differences are listed both ways: names the reader missed, and names it reported that
        // the system does not list.
        std::string difference = entry.name + ":";
        for (const auto& item : expected) {
            if (!actual.count(item))
                difference += " missing {" + item + "}";
        }
        for (const auto& item : actual) {
            if (!expected.count(item))
                difference += " extra {" + item + "}";
        }
        return difference;
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// Colours 0 to 15 through "setaf", then "sgr0", in one `tput` run per entry. `tput` takes
// the words after a capability without parameters for further capability names, so such a
// "setaf" is asked for without a colour.
TEST_F(SystemDatabase, ExpandsColoursAsTheSystemDoes) {
    std::string with_colours;
    std::string without_colours;
    for (int colour = 0; colour < 16; ++colour) {
        with_colours += "setaf " + std::to_string(colour) + "\n";
        without_colours += "setaf\n";
    }
    // Both command files are written before the threads start, which then only read them.
    put("with-colours", with_colours + "sgr0\n");
    put("without-colours", without_colours + "sgr0\n");
    std::vector<DatabaseEntry> coloured;
    for (auto& entry : entries_) {
        auto description = parse_terminfo(entry.bytes);
        if (description && description->string("setaf"))
            coloured.push_back(entry);
    }
    auto failures = run_parallel(coloured, [&](const DatabaseEntry& entry) -> std::string {
        // The selection above has already parsed this entry and found its "setaf", so neither
        // result is tested again.
        auto description = parse_terminfo(entry.bytes);
        const std::string& setaf = *description->string("setaf");
        // One set of static variables serves all the expansions of an entry, as one `tput` process
        // does on the other side. It is local to the call, so the threads do not share it.
        TerminfoStaticVariables statics;
        std::string ours;
        for (int colour = 0; colour < 16; ++colour) {
            std::vector<TerminfoValue> parameters{colour};
            auto expanded = expand_terminfo(setaf, parameters, statics);
            if (!expanded)
                return entry.name + ": " + expanded.error().debug_text();
            ours += *expanded;
        }
        if (const std::string* sgr0 = description->string("sgr0")) {
            auto expanded = expand_terminfo(*sgr0, {}, statics);
            if (!expanded)
                return entry.name + ": sgr0: " + expanded.error().debug_text();
            ours += *expanded;
        }
        // A "setaf" that contains no "%p" takes no parameter and gets the file without colour
        // numbers.
        std::string commands =
            path(setaf.find("%p") == std::string::npos ? "without-colours" : "with-colours");
        std::string theirs =
            testing::shell_output("TERMINFO=" + shell_quoted(entry.directory) + " tput -T " +
                                  shell_quoted(entry.name) + " -S < " + shell_quoted(commands));
        // Only our bytes need this, because `tput` has already left the delays out.
        ours = without_delays(ours);
        if (ours == theirs)
            return "";
        return entry.name + ": ours " + visible(ours) + " tput " + visible(theirs);
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
    // Without this, a database in which no entry was selected would pass with nothing compared.
    EXPECT_GT(coloured.size(), 0u);
}

// A real file cut short anywhere before its end is no description, except right after its
// standard part.
TEST_F(SystemDatabase, RefusesEveryTruncationOfARealFile) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [](const DatabaseEntry& entry) {
        return entry.name == "xterm-256color";
    });
    if (found == entries_.end())
        GTEST_SKIP()
            << "no xterm-256color entry in the terminal database (Debian package ncurses-base)";
    const std::string& bytes = found->bytes;
    // Reads the 16-bit little-endian header field at `index`. The casts to unsigned char keep a
    // byte of 0x80 or more from becoming negative.
    auto field = [&](std::size_t index) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[2 * index]) |
                                        (static_cast<unsigned char>(bytes[2 * index + 1]) << 8));
    };
    // The first header field tells the format: 01036 stores numbers in four bytes, the older one
    // in two.
    std::size_t number_size = field(0) == 01036 ? 4 : 2;
    // The header is 12 bytes long, followed by the names and one byte for each boolean. Numbers
    // start at an even offset: 49 bytes of names and 38 booleans end at 99, so the numbers begin
    // at 100.
    std::size_t numbers_at = 12 + field(1) + field(2);
    numbers_at += numbers_at % 2;
    // After the numbers come a two-byte offset for each string and then the string table itself.
    std::size_t standard_end = numbers_at + number_size * field(3) + 2 * field(4) + field(5);
    // The loop needs extended data behind the standard part; otherwise no cut would fall after it.
    ASSERT_LT(standard_end, bytes.size()) << "the entry has extended capabilities";
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // An odd standard part is followed by one padding byte, which may be present or not: an
        // end at 1501 allows sizes 1501 and 1502, while an end at 1500 allows 1500 alone.
        bool standard_part = size == standard_end || (size == standard_end + 1 && size % 2 == 0);
        EXPECT_EQ(parse_terminfo(std::string_view(bytes).substr(0, size)).has_value(),
                  standard_part)
            << "size " << size;
    }
}

// Compiles small sources with `tic` into a private database, then reads the result back through
// parse_terminfo or `tput`. compile() has to run before compiled() and tput(), which read what it
// wrote.
class CompiledEntries : public testing::TerminfoTree {
  protected:
    void SetUp() override {
        if (!testing::tool_exists("tic") || !testing::tool_exists("tput")) {
            GTEST_SKIP() << "tic or tput is not installed (Debian package ncurses-bin)";
        }
        TerminfoTree::SetUp();
    }

    // Compiles `source` into the tree's own database.
    void compile(const std::string& source) {
        put("source.ti", source);
        // Without "-x" the compiler would not keep names outside the standard set, such as "xc0"
        // or "Wn", which the tests look up later.
        std::string command =
            "tic -x -o " + shell_quoted(path("db")) + " " + shell_quoted(path("source.ti"));
        // A failed assertion leaves this helper only; the calling test goes on to its own
        // assertions.
        ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << source;
    }

    std::string compiled(const std::string& name) {
        // An entry that was not written gives an empty string, because file_bytes reports no
        // error.
        return testing::file_bytes(root_ / "db" / name.substr(0, 1) / name);
    }

    std::string tput(const std::string& name, const std::string& commands) {
        // With "-S", `tput` reads its capabilities from standard input, one on each line, so a
        // single process answers the whole list.
        put("commands", commands);
        return testing::shell_output("TERMINFO=" + shell_quoted(path("db")) + " tput -T " +
                                     shell_quoted(name) + " -S < " +
                                     shell_quoted(path("commands")));
    }
};

// The table of expressions, one extended capability each, against the system's expansion.
TEST_F(CompiledEntries, ExpressionsExpandAsTheSystemDoes) {
    const auto cases = testing::expansion_cases();
    // "xsep" holds the bytes 1, 2 and 3. It is printed after each row to mark where that row's
    // expansion ends in the joined output.
    std::string source = "exprs|expression table,\n\txsep=\\001\\002\\003,\n";
    std::string commands;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The row number makes the name, so row 4 is "xc4" in the source, in the commands and in
        // the lookup below.
        std::string name = "xc" + std::to_string(i);
        source += "\t" + name + "=" + testing::source_escaped(cases[i].capability) + ",\n";
        commands += name;
        for (const auto& parameter : cases[i].parameters) {
            commands += " ";
            // A parameter is either a number or a string; both are written as plain words after
            // the capability name.
            if (auto* number = std::get_if<std::int32_t>(&parameter)) {
                commands += std::to_string(*number);
            } else {
                commands += std::get<std::string>(parameter);
            }
        }
        commands += "\nxsep\n";
    }
    compile(source);
    std::string output = tput("exprs", commands);
    auto description = parse_terminfo(compiled("exprs"));
    ASSERT_TRUE(description.has_value());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The output is consumed from the front, one row per pass. An expansion that itself held
        // the separator would shift every later row.
        std::size_t separator = output.find("\x01\x02\x03");
        ASSERT_NE(separator, std::string::npos) << "output ends before row " << i;
        std::string theirs = output.substr(0, separator);
        output.erase(0, separator + 3);
        const std::string* stored = description->string("xc" + std::to_string(i));
        ASSERT_NE(stored, nullptr) << cases[i].capability;
        // Checks the text as the compiler stored it before expanding it, so that an error in
        // escaping is not mistaken for one in the expander.
        EXPECT_EQ(*stored, cases[i].capability);
        // Fresh for each row, so our expansion cannot depend on what an earlier row stored.
        TerminfoStaticVariables statics;
        auto ours = expand_terminfo(*stored, cases[i].parameters, statics);
        ASSERT_TRUE(ours.ok()) << cases[i].capability;
        EXPECT_EQ(visible(*ours), visible(theirs)) << cases[i].capability;
    }
}

// One value per standard capability, so that each name must land in its own slot.
TEST_F(CompiledEntries, StandardNamesFollowTheFileOrder) {
    std::string source = "order|every standard capability,\n";
    auto numbers = standard_number_names();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Every number gets a value of its own, index plus one. If two names were swapped in our
        // table, each would read back the other's value.
        source += "\t" + std::string(numbers[i]) + "#" + std::to_string(i + 1) + ",\n";
    }
    // The compiler folds the old "box1" into "acsc", so its slot is left empty.
    auto strings = standard_string_names();
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (strings[i] == "box1")
            continue;
        // The text carries the index, so the string at index 7 must read back as "s7".
        source += "\t" + std::string(strings[i]) + "=s" + std::to_string(i) + ",\n";
    }
    auto booleans = standard_boolean_names();
    for (std::size_t i = 0; i < booleans.size(); ++i) {
        // A boolean has no value that could tell it from another, so each one gets its own entry,
        // "flag0", "flag1" and so on, with that single flag set.
        source +=
            "flag" + std::to_string(i) + "|one boolean,\n\t" + std::string(booleans[i]) + ",\n";
    }
    compile(source);
    auto order = parse_terminfo(compiled("order"));
    ASSERT_TRUE(order.has_value());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(order->number(numbers[i]), static_cast<std::int32_t>(i + 1)) << numbers[i];
    }
    for (std::size_t i = 0; i < strings.size(); ++i) {
        const std::string* value = order->string(strings[i]);
        // The slot left out of the source must read as absent; a value there would mean that a
        // neighbour had landed in it.
        std::string expected = strings[i] == "box1" ? "(absent)" : "s" + std::to_string(i);
        EXPECT_EQ(value ? *value : "(absent)", expected) << strings[i];
    }
    for (std::size_t i = 0; i < booleans.size(); ++i) {
        auto flag = parse_terminfo(compiled("flag" + std::to_string(i)));
        ASSERT_TRUE(flag.has_value()) << booleans[i];
        // Comparing the whole set also catches a flag read under a wrong name or together with a
        // second one. The std::less<> matches the set type of the description.
        EXPECT_EQ(flag->booleans, (std::set<std::string, std::less<>>{std::string(booleans[i])}))
            << booleans[i];
    }
}

// Numbers beyond 16 bits make the compiler write the 32-bit format, for the standard and the
// extended numbers alike.
TEST_F(CompiledEntries, ReadsBothNumberFormats) {
    // One number that does not fit makes the whole entry wide, so the small "cols" and "Sm" are
    // stored in four bytes too. In the narrow entry "pairs" is 32767, the largest value of a
    // signed 16-bit number.
    compile(
        "wide|wide numbers,\n\tcolors#0x1000000, pairs#0x10000, cols#80,"
        " Wn#100000, Sm#7, setaf=\\E[3%p1%dm,\n"
        "narrow|narrow numbers,\n\tcolors#256, pairs#32767, cols#80, Wn#300, Sm#7,"
        " setaf=\\E[3%p1%dm,\n");
    struct Row {
        const char* name;
        // The first two bytes of the file as a little-endian number, which names the format.
        int magic;
        std::map<std::string, std::int32_t, std::less<>> numbers;
    };
    const Row rows[] = {
        {"wide",
         01036,
         {{"Sm", 7}, {"Wn", 100000}, {"colors", 0x1000000}, {"cols", 80}, {"pairs", 0x10000}}},
        {"narrow", 0432, {{"Sm", 7}, {"Wn", 300}, {"colors", 256}, {"cols", 80}, {"pairs", 32767}}},
    };
    for (const Row& row : rows) {
        std::string bytes = compiled(row.name);
        // Guards the two index operations that follow against a missing or empty file.
        ASSERT_GE(bytes.size(), 2u);
        // For the wide entry the bytes 0x1e and 0x02 give 0x021e, which is 01036 in octal.
        EXPECT_EQ(
            static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8),
            row.magic)
            << row.name;
        auto description = parse_terminfo(bytes);
        ASSERT_TRUE(description.has_value()) << row.name;
        // The whole map is compared, so a surplus number fails as well as a wrong one.
        EXPECT_EQ(description->numbers, row.numbers) << row.name;
    }
}

// Without "setab" the colour count is 0: no colour is written, while the reset still is.
TEST_F(CompiledEntries, EntryWithoutSetabWritesNoColour) {
    compile("halfcolour|setaf only,\n\tcolors#8, setaf=\\E[3%p1%dm, sgr0=\\E[m,\n");
    auto description = parse_terminfo(compiled("halfcolour"));
    ASSERT_TRUE(description.has_value());
    EXPECT_EQ(colour_count_of(*description), 0);
    // Declared before the terminal so that it outlives the writer that fills it.
    std::string record;
    auto terminal = make_escape_terminal(std::make_unique<testing::RecordingWriter>(record),
                                         std::move(*description));
    // Colour 9 lies beyond the eight the entry claims; it must succeed and write nothing, like the
    // others.
    for (int colour : {0, 1, 2, 3, 9})
        ASSERT_TRUE(terminal->set_foreground(colour).ok());
    ASSERT_TRUE(terminal->reset_colour().ok());
    // These are the bytes of the entry's own "sgr0" and the entire record, so none of the five
    // colour calls left a trace.
    EXPECT_EQ(record, "\x1b[m");
}

}  // namespace
}  // namespace caserun
