/* The floor under the suite's wall time: the three command lines of the alarm-intake cases,
 * started at once with three close-on-exec pipes each, fed, drained by one poll loop on the
 * main thread and waited for; each case's answer is checked as the case checks it.
 *   suite_floor --vorn PATH --homes H1 H2 H3   homes made beforehand by the caller
 *   suite_floor --vorn PATH --make-homes       the floor makes the three homes and removes them,
 *                                              each on a thread of its own, all three at once
 * A home holds .claude/settings.json, .claude/LIVE_AGENT_IDS.json and drelk/; the second also
 * msg.txt. */
#include "floor_posix.h"

#include <ftw.h>
#include <pthread.h>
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

struct home_job {
    char* home;
    const char* vorn;
    int with_message;
};

static void* make_home_main(void* argument) {
    struct home_job* job = argument;
    make_home(job->home, job->vorn, job->with_message);
    return NULL;
}

static void* remove_home_main(void* argument) {
    remove_home(((struct home_job*)argument)->home);
    return NULL;
}

/* Runs `body` for the three homes on three threads at once. Making or removing a home is a
 * dozen file system calls whose latency, on a busy disk, is best overlapped. */
static void on_three_threads(void* (*body)(void*), struct home_job* jobs) {
    pthread_t threads[3];
    for (int h = 0; h < 3; ++h) {
        if (pthread_create(&threads[h], NULL, body, &jobs[h]) != 0)
            floor_die("pthread_create");
    }
    for (int h = 0; h < 3; ++h)
        pthread_join(threads[h], NULL);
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

int main(int argc, char** argv) {
    const char* vorn = floor_option(argc, argv, "--vorn", NULL);
    if (vorn == NULL) {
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
    struct home_job jobs[3];
    for (int h = 0; h < 3; ++h) {
        jobs[h].home = homes[h];
        jobs[h].vorn = vorn;
        jobs[h].with_message = h == 1;
    }
    if (make_homes)
        on_three_threads(make_home_main, jobs);

    char message_path[4200];
    snprintf(message_path, sizeof message_path, "%s/msg.txt", homes[1]);
    char* lines[3][8] = {
        {(char*)vorn, "new-alarm", "test-id", "+1h", NULL},
        {(char*)vorn, "new-alarm", "test-id", "+1h", "--message-file", message_path, NULL},
        {(char*)vorn, "new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19", NULL},
    };
    const char* inputs[3] = {"stdin reminder body", "", ""};
    const int must_succeed[3] = {1, 1, 0};
    const char* markers[3] = {"NEW-ALARM-SCHEDULED", "NEW-ALARM-SCHEDULED", "NEW-ALARM-INVALID"};

    static char storage[3][12600];
    struct floor_child children[3];
    for (int c = 0; c < 3; ++c) {
        char** environment = environment_for(homes[c], storage[c]);
        children[c] = floor_spawn(vorn, lines[c], environment);
        free(environment);
    }
    for (int c = 0; c < 3; ++c) {
        const size_t size = strlen(inputs[c]);
        /* A few bytes always fit in an empty pipe. */
        if (size > 0 && write(children[c].input, inputs[c], size) != (ssize_t)size)
            floor_die("writing the input");
        close(children[c].input);
    }
    int fds[6];
    struct floor_bytes sinks[6];
    memset(sinks, 0, sizeof sinks);
    for (int c = 0; c < 3; ++c) {
        fds[2 * c] = children[c].output;
        fds[2 * c + 1] = children[c].error;
    }
    floor_drain(fds, sinks, 6);
    int as_expected = 1;
    for (int c = 0; c < 3; ++c) {
        const int passed = floor_wait(children[c].pid) == 0;
        if (passed != must_succeed[c] || !contains(&sinks[2 * c + 1], markers[c]))
            as_expected = 0;
    }
    for (int i = 0; i < 6; ++i)
        floor_bytes_free(&sinks[i]);
    if (make_homes)
        on_three_threads(remove_home_main, jobs);
    if (!as_expected) {
        fprintf(stderr, "floor failed: the tool did not answer as the cases expect\n");
        return 1;
    }
    return 0;
}
