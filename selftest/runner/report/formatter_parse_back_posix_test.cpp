// Reads the documents the machine formats produce back with real parsers, so the escaping is
// judged by a consumer rather than by our own expectations.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "runner/report/formatter.h"
#include "selftest/support/recording_writer.h"

namespace caserun {
namespace {

using namespace std::chrono_literals;

bool tool_present(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class TempFile {
  public:
    explicit TempFile(const std::string& stem) {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/caserun-" + stem + "-" +
                std::to_string(::getpid());
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string path_;
};

// What a case might print: markup, section ends, a declaration look-alike, every control
// byte, line ends of both kinds, non-ASCII text and an invalid byte.
std::string hostile_text() {
    std::string text = "<b>&amp; \"quoted\" 'single' ]]> ]]]> <?xml?> <![CDATA[\n\n\r\n";
    for (int byte = 0; byte < 32; ++byte)
        text += static_cast<char>(byte);
    text += "\x7f caf\xC3\xA9 \xE2\x86\x92 \xFF end\n";
    return text;
}

// The text as a consumer must read it back: bytes XML cannot carry become U+FFFD.
std::string hostile_text_as_xml_reads_it() {
    std::string text = "<b>&amp; \"quoted\" 'single' ]]> ]]]> <?xml?> <![CDATA[\n\n\r\n";
    for (int byte = 0; byte < 32; ++byte) {
        text += byte == 9 || byte == 10 || byte == 13 ? std::string(1, static_cast<char>(byte))
                                                      : "\xEF\xBF\xBD";
    }
    text += "\x7f caf\xC3\xA9 \xE2\x86\x92 \xEF\xBF\xBD end\n";
    return text;
}

class MachineFormatsParse : public ::testing::Test {
  protected:
    const CaseDescriptor odd{"odd \"<&>\" name\t\\",
                             false,
                             std::nullopt,
                             "tests\\odd.cpp",
                             3,
                             4,
                             3,
                             20,
                             ShouldPanic::none,
                             CaseKind::integration};
    const CaseDescriptor plain{"plain_case",
                               false,
                               std::nullopt,
                               "tests/plain.cpp",
                               9,
                               4,
                               9,
                               14,
                               ShouldPanic::none,
                               CaseKind::integration};
    std::string record;
    caserun::testing::RecordingWriter out{record};
    RunTally tally;

    // A run with every result kind, all carrying the hostile text.
    void run(ReportFormatter& formatter) {
        tally.total = 5;
        tally.show_output = true;
        ASSERT_TRUE(formatter.run_start(5, 7));
        const CaseResult results[] = {{CaseResult::Kind::ok, ""},
                                      {CaseResult::Kind::failed, ""},
                                      {CaseResult::Kind::failed_with_message, hostile_text()},
                                      {CaseResult::Kind::failed_time_limit, ""},
                                      {CaseResult::Kind::ignored, ""}};
        for (const CaseResult& result : results) {
            ASSERT_TRUE(formatter.case_start(odd));
            ASSERT_TRUE(formatter.case_slow(odd));
            ASSERT_TRUE(formatter.case_result(odd, result, 1234567ns, hostile_text(), tally));
        }
        tally.passed_count = 1;
        tally.failed_count = 3;
        tally.ignored_count = 1;
        tally.elapsed = 1s;
        ASSERT_TRUE(formatter.run_finish(tally));
    }
};

// xmllint's string results end with one line feed of its own.
std::string xpath_string(const std::string& file, const std::string& expression) {
    TempFile result("xpath");
    const std::string command =
        "xmllint --xpath '" + expression + "' '" + file + "' > '" + result.path() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string text = result.read();
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST_F(MachineFormatsParse, JunitDocumentReadsBackUnchanged) {
    if (!tool_present("xmllint"))
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    const auto formatter = make_junit_formatter(out);
    run(*formatter);
    TempFile document("junit");
    document.write(record);
    ASSERT_EQ(std::system(("xmllint --noout '" + document.path() + "'").c_str()), 0) << record;

    EXPECT_EQ(xpath_string(document.path(), "count(//testcase)"), "4");
    EXPECT_EQ(xpath_string(document.path(), "string(//testcase[1]/@name)"), "odd \"<&>\" name\t\\");
    EXPECT_EQ(xpath_string(document.path(), "string(//testcase[1]/system-out)"),
              hostile_text_as_xml_reads_it());
    EXPECT_EQ(xpath_string(document.path(), "string(//testcase[3]/failure/@message)"),
              hostile_text_as_xml_reads_it());
    EXPECT_EQ(xpath_string(document.path(), "string(//testcase[3]/system-out)"),
              hostile_text_as_xml_reads_it());
}

TEST_F(MachineFormatsParse, EveryJsonLineReadsBackUnchanged) {
    if (!tool_present("python3"))
        GTEST_SKIP() << "python3 is not installed (Debian package python3)";
    const auto formatter = make_json_formatter(out);
    ASSERT_TRUE(formatter->discovery_start());
    ASSERT_TRUE(formatter->case_discovered(odd));
    ASSERT_TRUE(formatter->case_discovered(plain));
    ASSERT_TRUE(formatter->discovery_finish({2, 0}));
    run(*formatter);

    TempFile lines("json");
    lines.write(record);
    TempFile strings("json-strings");
    // Each line must be one object; its string members come back NUL-separated, in order.
    const std::string script =
        "import json, sys\n"
        "out = open(sys.argv[2], 'wb')\n"
        "for line in open(sys.argv[1], 'rb').read().decode('utf-8').split('\\n')[:-1]:\n"
        "    value = json.loads(line)\n"
        "    assert isinstance(value, dict)\n"
        "    for key in ('name', 'source_path', 'stdout', 'message'):\n"
        "        if key in value:\n"
        "            out.write(value[key].encode('utf-8') + b'\\0')\n";
    TempFile program("json-check.py");
    program.write(script);
    ASSERT_EQ(std::system(("python3 '" + program.path() + "' '" + lines.path() + "' '" +
                           strings.path() + "'")
                              .c_str()),
              0)
        << record;

    // JSON carries control bytes; only the invalid byte is repaired on the way in.
    std::string as_json_reads_it = hostile_text();
    as_json_reads_it.replace(as_json_reads_it.find('\xFF'), 1, "\xEF\xBF\xBD");
    const std::string name = std::string(odd.name) + '\0';
    const std::string body = as_json_reads_it + '\0';
    std::string expected =
        name + "tests\\odd.cpp" + '\0' + "plain_case" + '\0' + "tests/plain.cpp" + '\0';
    // Per result: the started and timeout events, then the result with its stdout (and for
    // `failed_with_message` its message); `ok` shows output here because show_output is set.
    const std::string result_strings[] = {body, body, body + body, body, body};
    for (const std::string& strings_of_result : result_strings) {
        expected += name + name + name + strings_of_result;
    }
    EXPECT_EQ(strings.read(), expected);
}

}  // namespace
}  // namespace caserun
