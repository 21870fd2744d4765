// The floor under the suite's wall time: the three command lines of the alarm-intake cases,
// each in a scratch home prepared as the cases prepare theirs, started at once with three
// pipes each, drained on one thread with `poll`, waited for, and the homes removed.
// Usage: bench_suite_limit --vorn <path of the tool>

#include <poll.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/raw_spawn_posix.h"

namespace {

namespace fs = std::filesystem;

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    // The explicit flush brings buffered write errors to light here, as the destructor would
    // swallow them. A file that could not be opened ends here too, because its stream has already
    // failed.
    if (!file.flush())
        bench::die("cannot write " + path.string());
}

fs::path make_home() {
    // `mkdtemp` overwrites the six X's in place, so the pattern has to be a writable string, and
    // afterwards it holds the path of the new directory.
    std::string pattern = (fs::temp_directory_path() / ".tmpXXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        bench::die("mkdtemp failed");
    return pattern;
}

// One run of the tool, from its preparation to its captured answer. `main` fills it by position,
// so the order of the fields matters. `marker` is looked for in standard error, whatever exit
// status is expected.
struct Case {
    fs::path home;
    std::vector<std::string> arguments;
    std::string input;
    bool must_succeed;
    const char* marker;
    std::vector<std::string> environment;
    bench::RawChild child;
    std::string output;
    std::string error;
};

// Fills the home as the fixture does and returns the tool's environment: this process's own
// with HOME, USERPROFILE and DRELK_HOME replaced.
std::vector<std::string> prepare_home(const fs::path& home, const std::string& vorn) {
    fs::create_directories(home / ".claude");
    // With `vorn` as /opt/vorn the text becomes {"env":{"VORN":"/opt/vorn","LIVE":"/opt/vorn
    // live"},"hooks":{}}.
    write_text(home / ".claude" / "settings.json",
               R"({"env":{"VORN":")" + vorn + R"(","LIVE":")" + vorn + R"( live"},"hooks":{}})");
    write_text(home / ".claude" / "LIVE_AGENT_IDS.json", R"({"ids":[],"last_used":""})");
    fs::create_directories(home / "drelk");
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string text = *variable;
        const std::string name = text.substr(0, text.find('='));
        // The inherited values are dropped rather than followed by new ones, since a lookup in an
        // environment with duplicates commonly finds the first. An entry without '=' is compared
        // whole.
        if (name != "HOME" && name != "USERPROFILE" && name != "DRELK_HOME")
            environment.push_back(text);
    }
    environment.push_back("HOME=" + home.string());
    environment.push_back("USERPROFILE=" + home.string());
    environment.push_back("DRELK_HOME=" + (home / "drelk").string());
    return environment;
}

// The pointers lead into the strings' own buffers, so `texts` must outlive them and stay unchanged
// while they are used. The closing null marks the end of the list for `posix_spawn`.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Every output pipe of every case, read on this thread until all reach their end.
void drain_all(std::vector<Case>& cases) {
    // `watched` and `sinks` share their indexes: case k has its output at 2k and its error at 2k +
    // 1.
    std::vector<pollfd> watched;
    std::vector<std::string*> sinks;
    for (Case& c : cases) {
        watched.push_back({c.child.output, POLLIN, 0});
        sinks.push_back(&c.output);
        watched.push_back({c.child.error, POLLIN, 0});
        sinks.push_back(&c.error);
    }
    std::size_t open = watched.size();
    char buffer[65536];
    while (open > 0) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            bench::die("poll failed");
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            // Any event leads to a read, not just POLLIN, because a closed pipe may report only a
            // hang-up.
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ::close(watched[i].fd);
                // `poll` skips negative descriptors, so the entry can stay and the indexes still
                // match `sinks`.
                watched[i].fd = -1;
                --open;
                continue;
            }
            sinks[i]->append(buffer, static_cast<std::size_t>(got));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options(argc, argv);
    const std::string vorn = options.text("--vorn", "");
    if (vorn.empty())
        bench::die("--vorn is required");

    std::vector<Case> cases(3);
    cases[0] = {make_home(),
                {"new-alarm", "test-id", "+1h"},
                "stdin reminder body",
                true,
                "NEW-ALARM-SCHEDULED",
                {},
                {},
                {},
                {}};
    cases[1] = {make_home(),
                {"new-alarm", "test-id", "+1h", "--message-file"},
                "",
                true,
                "NEW-ALARM-SCHEDULED",
                {},
                {},
                {},
                {}};
    write_text(cases[1].home / "msg.txt", "reminder from file\n");
    // The path depends on the home's random name, so this argument can be added only once the home
    // exists.
    cases[1].arguments.push_back((cases[1].home / "msg.txt").string());
    cases[2] = {make_home(),
                {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"},
                "",
                false,
                "NEW-ALARM-INVALID",
                {},
                {},
                {},
                {}};

    // All three are started before any is fed or waited for, so that their run times overlap.
    for (Case& c : cases) {
        c.environment = prepare_home(c.home, vorn);
        std::vector<std::string> argument_texts{vorn};
        argument_texts.insert(argument_texts.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> child_argv = pointers_to(argument_texts);
        std::vector<char*> child_envp = pointers_to(c.environment);
        c.child = bench::raw_spawn(vorn.c_str(), child_argv.data(), child_envp.data());
    }
    // Closing the input gives the tool its end of file, at once where there is no text to send.
    for (Case& c : cases) {
        if (!c.input.empty() && ::write(c.child.input, c.input.data(), c.input.size()) < 0) {
            bench::die("writing the input failed");
        }
        ::close(c.child.input);
    }
    // Draining comes before waiting: a child blocked on a full pipe would never exit.
    drain_all(cases);
    // A wrong answer is only noted in the loop, so the remaining children are still waited for and
    // their homes removed.
    bool as_expected = true;
    for (Case& c : cases) {
        // A child killed by a signal counts as not passed, since `raw_wait` then returns 128 or
        // more, such as 137 for signal 9.
        const bool passed = bench::raw_wait(c.child.pid) == 0;
        if (passed != c.must_succeed || c.error.find(c.marker) == std::string::npos)
            as_expected = false;
        fs::remove_all(c.home);
    }
    if (!as_expected)
        bench::die("the tool did not answer as the cases expect");
    return 0;
}
