/* The floor under the suite's wall time: the three command lines of the alarm-intake cases,
 * started at once with three close-on-exec pipes each, fed, drained by one poll loop on the
 * main thread and waited for; each case's answer is checked as the case checks it.
 *   suite_floor --vorn PATH --homes H1 H2 H3   homes made beforehand by the caller
 *   suite_floor --vorn PATH --make-homes       each case on a thread of its own, all three at
 *                                              once: make its home, start its command line,
 *                                              drain it with poll on that thread, wait, remove
 *                                              the home (a barrier after making the homes and
 *                                              before removing them lost to the suite itself,
 *                                              whose cases do not wait for each other)
 * A home holds .claude/settings.json, .claude/LIVE_AGENT_IDS.json and drelk/; the second also
 * msg.txt. Standard output gets what the suite's console report writes: a header, a result
 * line per case as the case ends (three writes, under a lock), a summary. */
#include "floor_posix.h"

#include <ftw.h>
#include <sys/stat.h>

static void write_text(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        floor_die(path);
    const size_t size = strlen(text);
    if (write(fd, text, size) != (ssize_t)size)
        floor_die(path);
    close(fd);
}

static void make_home(char* home, const char* vorn, int with_message) {
    const char* base = getenv("TMPDIR");
    snprintf(home, 4096, "%s/.tmpXXXXXX", base != NULL && base[0] != '\0' ? base : "/tmp");
    if (mkdtemp(home) == NULL)
        floor_die("mkdtemp");
    char path[4200];
    char text[9000];
    snprintf(path, sizeof path, "%s/.claude", home);
    if (mkdir(path, 0777) != 0)
        floor_die(path);
    snprintf(path, sizeof path, "%s/.claude/settings.json", home);
    snprintf(text, sizeof text, "{\"env\":{\"VORN\":\"%s\",\"LIVE\":\"%s live\"},\"hooks\":{}}", vorn, vorn);
    write_text(path, text);
    snprintf(path, sizeof path, "%s/.claude/LIVE_AGENT_IDS.json", home);
    write_text(path, "{\"ids\":[],\"last_used\":\"\"}");
    snprintf(path, sizeof path, "%s/drelk", home);
    if (mkdir(path, 0777) != 0)
        floor_die(path);
    if (with_message) {
        snprintf(path, sizeof path, "%s/msg.txt", home);
        write_text(path, "reminder from file\n");
    }
}

static int remove_entry(const char* path, const struct stat* info, int kind, struct FTW* where) {
    (void)info;
    (void)where;
    return (kind == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : -1;
}

static void remove_home(const char* home) {
    if (nftw(home, remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0)
        floor_die("removing a home");
}

/* This process's environment with HOME, USERPROFILE and DRELK_HOME replaced. */
static char** environment_for(const char* home, char* storage) {
    size_t count = 0;
    while (environ[count] != NULL)
        ++count;
    char** block = calloc(count + 4, sizeof *block);
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        if (strncmp(environ[i], "HOME=", 5) == 0 || strncmp(environ[i], "USERPROFILE=", 12) == 0 ||
            strncmp(environ[i], "DRELK_HOME=", 11) == 0)
            continue;
        block[used++] = environ[i];
    }
    char* home_entry = storage;
    char* profile_entry = storage + 4200;
    char* drelk_entry = storage + 8400;
    snprintf(home_entry, 4200, "HOME=%s", home);
    snprintf(profile_entry, 4200, "USERPROFILE=%s", home);
    snprintf(drelk_entry, 4200, "DRELK_HOME=%s/drelk", home);
    block[used++] = home_entry;
    block[used++] = profile_entry;
    block[used++] = drelk_entry;
    block[used] = NULL;
    return block;
}

static int contains(const struct floor_bytes* bytes, const char* marker) {
    const size_t size = strlen(marker);
    for (size_t i = 0; i + size <= bytes->used; ++i) {
        if (memcmp(bytes->data + i, marker, size) == 0)
            return 1;
    }
    return 0;
}

static const char* vorn_path;
static const char* const case_names[3] = {"stdin_body_accepted", "message_file_body_accepted",
                                          "positional_mangled_body_rejected"};
static pthread_mutex_t output_lock = PTHREAD_MUTEX_INITIALIZER;
static const char* const inputs[3] = {"stdin reminder body", "", ""};
static const int must_succeed[3] = {1, 1, 0};
static const char* const markers[3] = {"NEW-ALARM-SCHEDULED", "NEW-ALARM-SCHEDULED", "NEW-ALARM-INVALID"};

/* The command line of case `c` in `home`; `message_path` is storage for the second case's. */
static void command_line(int c, const char* home, char* message_path, char** line) {
    snprintf(message_path, 4200, "%s/msg.txt", home);
    const char* words[3][7] = {
        {vorn_path, "new-alarm", "test-id", "+1h", NULL},
        {vorn_path, "new-alarm", "test-id", "+1h", "--message-file", message_path, NULL},
        {vorn_path, "new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19", NULL},
    };
    for (int i = 0; i < 7; ++i)
        line[i] = (char*)words[c][i];
}

/* Starts case `c` in `home` and feeds it its input. */
static struct floor_child start_case(int c, const char* home, char* storage, char* message_path) {
    char* line[7];
    command_line(c, home, message_path, line);
    char** environment = environment_for(home, storage);
    struct floor_child child = floor_spawn(vorn_path, line, environment);
    free(environment);
    const size_t size = strlen(inputs[c]);
    /* A few bytes always fit in an empty pipe. */
    if (size > 0 && write(child.input, inputs[c], size) != (ssize_t)size)
        floor_die("writing the input");
    close(child.input);
    return child;
}

/* True when case `c` answered as the case expects. */
static int finish_case(int c, struct floor_child* child, struct floor_bytes* sinks) {
    const int passed = floor_wait(child->pid) == 0;
    const int as_expected = passed == must_succeed[c] && contains(&sinks[1], markers[c]);
    floor_bytes_free(&sinks[0]);
    floor_bytes_free(&sinks[1]);
    return as_expected;
}

struct case_job {
    int number;
    int as_expected;
};

/* One case from start to end on its own thread: home, run, drain, wait, removal. */
static void* whole_case(void* argument) {
    struct case_job* job = argument;
    char home[4096];
    static char storage[3][12600];
    char message_path[4200];
    make_home(home, vorn_path, job->number == 1);
    struct floor_child child = start_case(job->number, home, storage[job->number], message_path);
    int fds[2] = {child.output, child.error};
    struct floor_bytes sinks[2];
    memset(sinks, 0, sizeof sinks);
    floor_drain(fds, sinks, 2);
    job->as_expected = finish_case(job->number, &child, sinks);
    remove_home(home);
    floor_result_line(case_names[job->number], &output_lock);
    return NULL;
}

int main(int argc, char** argv) {
    vorn_path = floor_option(argc, argv, "--vorn", NULL);
    if (vorn_path == NULL) {
        fprintf(stderr, "usage: suite_floor --vorn PATH (--homes H1 H2 H3 | --make-homes)\n");
        return 2;
    }
    int make_homes = 0;
    char homes[3][4096];
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--make-homes") == 0)
            make_homes = 1;
        if (strcmp(argv[i], "--homes") == 0 && i + 3 < argc) {
            for (int h = 0; h < 3; ++h)
                snprintf(homes[h], sizeof homes[h], "%s", argv[i + 1 + h]);
        }
    }
    int as_expected = 1;
    static const char header[] = "\nrunning 3 tests\n";
    floor_write_all(1, header, sizeof header - 1);
    if (make_homes) {
        pthread_t threads[3];
        struct case_job jobs[3];
        for (int c = 0; c < 3; ++c) {
            jobs[c].number = c;
            if (pthread_create(&threads[c], NULL, whole_case, &jobs[c]) != 0)
                floor_die("pthread_create");
        }
        for (int c = 0; c < 3; ++c) {
            pthread_join(threads[c], NULL);
            as_expected = as_expected && jobs[c].as_expected;
        }
    } else {
        static char storage[3][12600];
        char message_paths[3][4200];
        struct floor_child children[3];
        for (int c = 0; c < 3; ++c)
            children[c] = start_case(c, homes[c], storage[c], message_paths[c]);
        int fds[6];
        struct floor_bytes sinks[6];
        memset(sinks, 0, sizeof sinks);
        for (int c = 0; c < 3; ++c) {
            fds[2 * c] = children[c].output;
            fds[2 * c + 1] = children[c].error;
        }
        floor_drain(fds, sinks, 6);
        for (int c = 0; c < 3; ++c) {
            as_expected = finish_case(c, &children[c], &sinks[2 * c]) && as_expected;
            floor_result_line(case_names[c], &output_lock);
        }
    }
    if (!as_expected) {
        fprintf(stderr, "floor failed: the tool did not answer as the cases expect\n");
        return 1;
    }
    static const char summary[] =
        "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
        "finished in 0.00s\n\n";
    floor_write_all(1, summary, sizeof summary - 1);
    return 0;
}
