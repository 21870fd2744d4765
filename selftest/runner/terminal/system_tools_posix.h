#pragma once
// Running the system's own terminal tools (`tic`, `tput`, `infocmp`) from POSIX-only tests.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace caserun::testing {

/// What `command` writes on standard output; its standard error is dropped.
inline std::string shell_output(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, count);
    ::pclose(pipe);
    return output;
}

/// Whether `tool` can be started from the shell.
inline bool tool_exists(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

/// `text` quoted for the shell.
inline std::string shell_quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// `value` written as a string capability of a description source.
inline std::string source_escaped(std::string_view value) {
    std::string text;
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == 27) {
            text += "\\E";
        } else if (c == ',' || c == '\\' || c == '^') {
            text += '\\';
            text += c;
        } else if (byte < 32 || byte >= 127) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            text += octal;
        } else {
            text += c;
        }
    }
    return text;
}

/// Bytes made visible for failure messages.
inline std::string visible(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127 || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace caserun::testing
