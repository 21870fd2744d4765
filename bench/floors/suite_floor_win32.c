/* The floor under the suite's wall time on Windows: the three command lines of the
 * alarm-intake cases, each in a home made as the cases make theirs, started at once with raw
 * CreateProcessW (standard streams on anonymous pipes, only the child's ends inheritable),
 * fed, waited for, drained, checked as the cases check them, and the homes removed. The homes
 * are made and removed on three threads at once, as the cases make theirs.
 *   suite_floor_win32.exe --vorn PATH
 * The tool's outputs are a few lines, far below the pipes' 64 KiB, so they are read after
 * the tools have ended. */
#define WIN32_LEAN_AND_MEAN
#define UNICODE
#define _UNICODE
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

static void die(const char* what) {
    fprintf(stderr, "floor failed: %s (error %lu)\n", what, GetLastError());
    exit(1);
}

static void write_text(const wchar_t* path, const char* text) {
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        die("CreateFileW");
    DWORD written = 0;
    if (!WriteFile(file, text, (DWORD)strlen(text), &written, NULL))
        die("WriteFile");
    CloseHandle(file);
}

static void make_home(wchar_t* home, const char* vorn, int number, int with_message) {
    wchar_t temp[MAX_PATH];
    if (GetTempPathW(MAX_PATH, temp) == 0)
        die("GetTempPathW");
    for (unsigned attempt = 0;; ++attempt) {
        swprintf(home, 1024, L"%ls.tmp%08lx%02d%04u", temp, GetCurrentProcessId(), number, attempt);
        if (CreateDirectoryW(home, NULL))
            break;
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt > 1000)
            die("CreateDirectoryW");
    }
    wchar_t path[1200];
    char text[4096];
    swprintf(path, 1200, L"%ls\\.claude", home);
    if (!CreateDirectoryW(path, NULL))
        die("CreateDirectoryW");
    swprintf(path, 1200, L"%ls\\.claude\\settings.json", home);
    snprintf(text, sizeof text, "{\"env\":{\"VORN\":\"%s\",\"LIVE\":\"%s live\"},\"hooks\":{}}", vorn, vorn);
    write_text(path, text);
    swprintf(path, 1200, L"%ls\\.claude\\LIVE_AGENT_IDS.json", home);
    write_text(path, "{\"ids\":[],\"last_used\":\"\"}");
    swprintf(path, 1200, L"%ls\\drelk", home);
    if (!CreateDirectoryW(path, NULL))
        die("CreateDirectoryW");
    if (with_message) {
        swprintf(path, 1200, L"%ls\\msg.txt", home);
        write_text(path, "reminder from file\n");
    }
}

static void remove_tree(const wchar_t* directory) {
    wchar_t pattern[1200];
    swprintf(pattern, 1200, L"%ls\\*", directory);
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern, &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0)
                continue;
            wchar_t path[1200];
            swprintf(path, 1200, L"%ls\\%ls", directory, entry.cFileName);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                remove_tree(path);
            else if (!DeleteFileW(path))
                die("DeleteFileW");
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    if (!RemoveDirectoryW(directory))
        die("RemoveDirectoryW");
}

struct home_job {
    wchar_t* home;
    const char* vorn;
    int number;
};

static DWORD WINAPI make_home_main(void* argument) {
    struct home_job* job = argument;
    make_home(job->home, job->vorn, job->number, job->number == 1);
    return 0;
}

static DWORD WINAPI remove_home_main(void* argument) {
    remove_tree(((struct home_job*)argument)->home);
    return 0;
}

static void on_three_threads(LPTHREAD_START_ROUTINE body, struct home_job* jobs) {
    HANDLE threads[3];
    for (int h = 0; h < 3; ++h) {
        threads[h] = CreateThread(NULL, 0, body, &jobs[h], 0, NULL);
        if (threads[h] == NULL)
            die("CreateThread");
    }
    WaitForMultipleObjects(3, threads, TRUE, INFINITE);
    for (int h = 0; h < 3; ++h)
        CloseHandle(threads[h]);
}

/* This process's environment block with HOME, USERPROFILE and DRELK_HOME replaced. */
static wchar_t* environment_for(const wchar_t* home) {
    wchar_t* own = GetEnvironmentStringsW();
    size_t size = 0;
    for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1)
        size += wcslen(entry) + 1;
    wchar_t* block = malloc((size + 3 * 1100 + 1) * sizeof *block);
    wchar_t* out = block;
    for (const wchar_t* entry = own; *entry != L'\0'; entry += wcslen(entry) + 1) {
        if (_wcsnicmp(entry, L"HOME=", 5) == 0 || _wcsnicmp(entry, L"USERPROFILE=", 12) == 0 ||
            _wcsnicmp(entry, L"DRELK_HOME=", 11) == 0)
            continue;
        const size_t length = wcslen(entry) + 1;
        memcpy(out, entry, length * sizeof *out);
        out += length;
    }
    FreeEnvironmentStringsW(own);
    out += swprintf(out, 1100, L"HOME=%ls", home) + 1;
    out += swprintf(out, 1100, L"USERPROFILE=%ls", home) + 1;
    out += swprintf(out, 1100, L"DRELK_HOME=%ls\\drelk", home) + 1;
    *out = L'\0';
    return block;
}

struct started {
    PROCESS_INFORMATION process;
    HANDLE input, output, error;
};

static void make_pipe(HANDLE* parent_end, HANDLE* child_end, int parent_writes) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &inherit, 65536))
        die("CreatePipe");
    *parent_end = parent_writes ? write_end : read_end;
    *child_end = parent_writes ? read_end : write_end;
    SetHandleInformation(*parent_end, HANDLE_FLAG_INHERIT, 0);
}

static struct started start(const wchar_t* application, wchar_t* command_line, wchar_t* environment) {
    struct started s;
    HANDLE child_input, child_output, child_error;
    make_pipe(&s.input, &child_input, 1);
    make_pipe(&s.output, &child_output, 0);
    make_pipe(&s.error, &child_error, 0);
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = child_error;
    if (!CreateProcessW(application, command_line, NULL, NULL, TRUE, CREATE_UNICODE_ENVIRONMENT, environment,
                        NULL, &startup, &s.process))
        die("CreateProcessW");
    CloseHandle(child_input);
    CloseHandle(child_output);
    CloseHandle(child_error);
    return s;
}

/* Everything left in the pipe, up to 64 KiB, as a NUL-terminated text. */
static char* read_rest(HANDLE pipe) {
    char* text = malloc(65537);
    DWORD used = 0;
    for (;;) {
        DWORD got = 0;
        if (used == 65536 || !ReadFile(pipe, text + used, 65536 - used, &got, NULL) || got == 0)
            break;
        used += got;
    }
    text[used] = '\0';
    CloseHandle(pipe);
    return text;
}

int main(int argc, char** argv) {
    const char* vorn = NULL;
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "--vorn") == 0)
            vorn = argv[i + 1];
    }
    if (vorn == NULL) {
        fprintf(stderr, "usage: suite_floor_win32.exe --vorn PATH\n");
        return 2;
    }
    wchar_t application[1024];
    MultiByteToWideChar(CP_UTF8, 0, vorn, -1, application, 1024);
    /* The settings file names the tool with forward slashes, as the cases write it. */
    char settings_vorn[1024];
    snprintf(settings_vorn, sizeof settings_vorn, "%s", vorn);
    for (char* c = settings_vorn; *c != '\0'; ++c) {
        if (*c == '\\')
            *c = '/';
    }

    wchar_t homes[3][1024];
    struct home_job jobs[3];
    for (int h = 0; h < 3; ++h) {
        jobs[h].home = homes[h];
        jobs[h].vorn = settings_vorn;
        jobs[h].number = h;
    }
    on_three_threads(make_home_main, jobs);
    wchar_t lines[3][4096];
    swprintf(lines[0], 4096, L"\"%ls\" new-alarm test-id +1h", application);
    swprintf(lines[1], 4096, L"\"%ls\" new-alarm test-id +1h --message-file \"%ls\\msg.txt\"", application, homes[1]);
    swprintf(lines[2], 4096, L"\"%ls\" new-alarm test-id +1h -- \"C:/Program Files/Git/gsd-plan-phase 19\"",
             application);
    const char* inputs[3] = {"stdin reminder body", "", ""};
    const int must_succeed[3] = {1, 1, 0};
    const char* markers[3] = {"NEW-ALARM-SCHEDULED", "NEW-ALARM-SCHEDULED", "NEW-ALARM-INVALID"};

    struct started runs[3];
    for (int c = 0; c < 3; ++c) {
        wchar_t* environment = environment_for(homes[c]);
        runs[c] = start(application, lines[c], environment);
        free(environment);
    }
    for (int c = 0; c < 3; ++c) {
        DWORD written = 0;
        if (inputs[c][0] != '\0' && !WriteFile(runs[c].input, inputs[c], (DWORD)strlen(inputs[c]), &written, NULL))
            die("WriteFile");
        CloseHandle(runs[c].input);
    }
    HANDLE processes[3] = {runs[0].process.hProcess, runs[1].process.hProcess, runs[2].process.hProcess};
    if (WaitForMultipleObjects(3, processes, TRUE, INFINITE) == WAIT_FAILED)
        die("WaitForMultipleObjects");
    int as_expected = 1;
    for (int c = 0; c < 3; ++c) {
        DWORD code = 1;
        GetExitCodeProcess(runs[c].process.hProcess, &code);
        char* output = read_rest(runs[c].output);
        char* error = read_rest(runs[c].error);
        if ((code == 0) != must_succeed[c] || strstr(error, markers[c]) == NULL)
            as_expected = 0;
        free(output);
        free(error);
        CloseHandle(runs[c].process.hProcess);
        CloseHandle(runs[c].process.hThread);
    }
    on_three_threads(remove_home_main, jobs);
    if (!as_expected) {
        fprintf(stderr, "floor failed: the tool did not answer as the cases expect\n");
        return 1;
    }
    return 0;
}
