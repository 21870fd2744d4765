/* The floor under the suite's wall time on Windows: the three alarm-intake cases at once, each
 * on a thread of its own, as the suite runs them: make the home as the case makes it, start the
 * command line with raw CreateProcessW (standard streams on anonymous pipes), feed it, wait,
 * read its outputs, check them as the case checks them, remove the home.
 *   suite_floor_win32.exe --vorn PATH [--lock]
 * With --lock, one process-wide lock is held from the first pipe of a start until the child's
 * pipe ends are closed, as the suite's launcher does by design (the floor of the suite with
 * the launcher's creation lock). Without it, no lock: the pipes are made non-inheritable and only the child's ends are marked
 * inheritable, so a tool started at the same moment can at worst inherit another's output
 * write end, which only delays an end of file that is never waited for. The tool's outputs
 * are a few lines, far below the pipes' 64 KiB, so what the pipe holds once the tool has
 * ended is read without waiting for the end of file. */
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
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, NULL, 65536))
        die("CreatePipe");
    *parent_end = parent_writes ? write_end : read_end;
    *child_end = parent_writes ? read_end : write_end;
    if (!SetHandleInformation(*child_end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        die("SetHandleInformation");
}

static int use_lock;
static SRWLOCK creation_lock = SRWLOCK_INIT;

static struct started start(const wchar_t* application, wchar_t* command_line, wchar_t* environment) {
    struct started s;
    HANDLE child_input, child_output, child_error;
    if (use_lock)
        AcquireSRWLockExclusive(&creation_lock);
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
    if (use_lock)
        ReleaseSRWLockExclusive(&creation_lock);
    return s;
}

/* What the pipe holds, up to 64 KiB, as a NUL-terminated text. */
static char* read_rest(HANDLE pipe) {
    char* text = malloc(65537);
    DWORD used = 0;
    for (;;) {
        DWORD available = 0;
        DWORD got = 0;
        if (!PeekNamedPipe(pipe, NULL, 0, NULL, &available, NULL) || available == 0 || used == 65536)
            break;
        if (available > 65536 - used)
            available = 65536 - used;
        if (!ReadFile(pipe, text + used, available, &got, NULL) || got == 0)
            break;
        used += got;
    }
    text[used] = '\0';
    CloseHandle(pipe);
    return text;
}

static wchar_t application[1024];
static char settings_vorn[1024];
static const char* const inputs[3] = {"stdin reminder body", "", ""};
static const int must_succeed[3] = {1, 1, 0};
static const char* const markers[3] = {"NEW-ALARM-SCHEDULED", "NEW-ALARM-SCHEDULED", "NEW-ALARM-INVALID"};
static int answers[3];

/* One case from start to end: home, start, input, wait, outputs, check, removal. */
static DWORD WINAPI whole_case(void* argument) {
    const int c = (int)(INT_PTR)argument;
    wchar_t home[1024];
    make_home(home, settings_vorn, c, c == 1);
    wchar_t line[4096];
    if (c == 0)
        swprintf(line, 4096, L"\"%ls\" new-alarm test-id +1h", application);
    else if (c == 1)
        swprintf(line, 4096, L"\"%ls\" new-alarm test-id +1h --message-file \"%ls\\msg.txt\"", application, home);
    else
        swprintf(line, 4096, L"\"%ls\" new-alarm test-id +1h -- \"C:/Program Files/Git/gsd-plan-phase 19\"",
                 application);
    wchar_t* environment = environment_for(home);
    struct started run = start(application, line, environment);
    free(environment);
    DWORD written = 0;
    if (inputs[c][0] != '\0' && !WriteFile(run.input, inputs[c], (DWORD)strlen(inputs[c]), &written, NULL))
        die("WriteFile");
    CloseHandle(run.input);
    if (WaitForSingleObject(run.process.hProcess, INFINITE) == WAIT_FAILED)
        die("WaitForSingleObject");
    DWORD code = 1;
    GetExitCodeProcess(run.process.hProcess, &code);
    char* output = read_rest(run.output);
    char* error = read_rest(run.error);
    answers[c] = (code == 0) == must_succeed[c] && strstr(error, markers[c]) != NULL;
    free(output);
    free(error);
    CloseHandle(run.process.hProcess);
    CloseHandle(run.process.hThread);
    remove_tree(home);
    return 0;
}

int main(int argc, char** argv) {
    const char* vorn = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--vorn") == 0 && i + 1 < argc)
            vorn = argv[i + 1];
        use_lock |= strcmp(argv[i], "--lock") == 0;
    }
    if (vorn == NULL) {
        fprintf(stderr, "usage: suite_floor_win32.exe --vorn PATH [--lock]\n");
        return 2;
    }
    MultiByteToWideChar(CP_UTF8, 0, vorn, -1, application, 1024);
    /* The settings file names the tool with forward slashes, as the cases write it. */
    snprintf(settings_vorn, sizeof settings_vorn, "%s", vorn);
    for (char* c = settings_vorn; *c != '\0'; ++c) {
        if (*c == '\\')
            *c = '/';
    }
    HANDLE threads[3];
    for (int c = 0; c < 3; ++c) {
        threads[c] = CreateThread(NULL, 0, whole_case, (void*)(INT_PTR)c, 0, NULL);
        if (threads[c] == NULL)
            die("CreateThread");
    }
    WaitForMultipleObjects(3, threads, TRUE, INFINITE);
    for (int c = 0; c < 3; ++c)
        CloseHandle(threads[c]);
    if (!(answers[0] && answers[1] && answers[2])) {
        fprintf(stderr, "floor failed: the tool did not answer as the cases expect\n");
        return 1;
    }
    return 0;
}
