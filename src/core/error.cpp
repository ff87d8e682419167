// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/error.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#ifndef ZENTRAV_SOURCE_DIR
// Without a definition the prefix ownSource looks for is just "/src/".
#define ZENTRAV_SOURCE_DIR ""
#endif

namespace zentrav {

namespace {

// Reports use CR LF line ends.
constexpr const char* kCrLf = "\r\n";
constexpr char kEndOfFile = 26;

// captureStack checks the state for null before walking the stack.
backtrace_state* traceState() {
    // One state for the whole run: libbacktrace keeps its debug information cached in it.
    static backtrace_state* state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return state;
}

// "zentrav::TGps::LeeNMEA()" becomes "TGps::LeeNMEA": the parameter list and the program's
// namespace are dropped; brackets of templates and lambdas are kept whole.
std::string routineName(const char* function) {
    std::string name = function;
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(function, nullptr, nullptr, &status), &std::free);
    // When demangling fails the raw symbol is kept.
    if (status == 0 && demangled) name = demangled.get();

    // E.g. "zentrav::TGps::LeeNMEA() const" is cut at its first top-level '(' to
    // "zentrav::TGps::LeeNMEA".
    int depth = 0;
    std::size_t cut = std::string::npos;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '<' || c == '{') ++depth;
        else if (c == '>' || c == '}') --depth;
        else if (c == '(' && depth == 0) {
            cut = i;
            break;
        }
    }
    if (cut != std::string::npos) name.erase(cut);
    // A return type written before the name ("void foo<int>") is not part of it.
    if (const std::size_t space = name.rfind(' '); space != std::string::npos && name.find('<') == std::string::npos)
        name.erase(0, space + 1);
    constexpr std::string_view kNamespace = "zentrav::";
    std::size_t at;
    while ((at = name.find(kNamespace)) != std::string::npos) name.erase(at, kNamespace.size());
    return name;
}

// Filled by collectFrame frame by frame; reachedMain ends the collection after the frame named
// MAIN.
struct Collector {
    std::vector<StackLine> lines;
    bool reachedMain = false;
};

bool ownSource(const char* filename) {
    static const std::string src = std::string(ZENTRAV_SOURCE_DIR) + "/src/";
    return filename && !src.empty() && std::strncmp(filename, src.c_str(), src.size()) == 0;
}

int collectFrame(void* data, uintptr_t, const char* filename, int lineno, const char* function) {
    auto* c = static_cast<Collector*>(data);
    // Frames without a function name, from outside the program's own src folder, or after MAIN are
    // skipped.
    if (c->reachedMain || !function || !ownSource(filename)) return 0;
    // Frames of this file, such as captureStack and the RuntimeError constructor, are left out.
    if (std::strstr(filename, "/src/core/error.cpp")) return 0;
    StackLine line{routineName(function), lineno};
    // The MAIN frame itself is kept; only the frames after it are dropped.
    c->reachedMain = line.routine == "MAIN";
    c->lines.push_back(std::move(line));
    // Returning 0 lets backtrace_full go on to the next frame.
    return 0;
}

void ignoreTraceError(void*, const char*, int) {}

}  // namespace

// The stack is captured when the error is constructed, so it shows where the error was made.
RuntimeError::RuntimeError(std::string description, std::string operation, std::vector<ErrorArgument> arguments)
    : description_(std::move(description)),
      operation_(std::move(operation)),
      arguments_(std::move(arguments)),
      stack_(captureStack()) {}

std::vector<StackLine> captureStack() {
    Collector collector;
    if (backtrace_state* state = traceState())
        backtrace_full(state, 0, collectFrame, ignoreTraceError, &collector);
    return collector.lines;
}

std::string errorReport(const RuntimeError& error) {
    std::string text = error.description();
    if (!error.operation().empty()) text += kCrLf + error.operation();
    if (!error.arguments().empty()) {
        text += std::string(kCrLf) + "   Args:" + kCrLf;
        int n = 0;
        for (const ErrorArgument& arg : error.arguments()) {
            char number[16];
            // "%4d" pads the number, so the first argument's line reads "     [   1] = " followed
            // by its type and value.
            std::snprintf(number, sizeof number, "%4d", ++n);
            text += std::string("     [") + number + "] = " + arg.type + "   " + arg.value + kCrLf;
        }
    }
    text += std::string(kCrLf) + "stack calls:" + kCrLf;
    for (const StackLine& line : error.stack()) text += line.routine + "(" + std::to_string(line.line) + ")" + kCrLf;
    return text;
}

bool writeErrorFile(const std::string& folder, const std::string& report) {
    // folder is joined to the name without a separator, so it must end with one.
    std::ofstream out(folder + "error.txt", std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // The report is followed by the end-of-file character; the result is false if opening or
    // writing failed.
    out << report << kEndOfFile;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace zentrav
