// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time error of the program: what the report of an unhandled error needs (description,
// operation, arguments) and the stack of the program's own routines at the point of the throw.
// Low-level operations report failure by their return value; only errors that must end the program
// (a table that cannot be opened, a value too wide for its field...) are thrown as RuntimeError, and
// only the program's top level catches it.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace zentrav {

// An argument of the failed operation: a one-letter type code (C text, N number, D date,
// L logical, A array, B code block, O object, U no value) and its value as text.
struct ErrorArgument {
    char type = 'U';
    std::string value;
};

// One active routine of the program's own code and its current source line.
struct StackLine {
    std::string routine;
    int line = 0;
};

class RuntimeError : public std::exception {
public:
    explicit RuntimeError(std::string description, std::string operation = {},
                          std::vector<ErrorArgument> arguments = {});

    const std::string& description() const { return description_; }
    const std::string& operation() const { return operation_; }
    const std::vector<ErrorArgument>& arguments() const { return arguments_; }
    const std::vector<StackLine>& stack() const { return stack_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string description_;
    std::string operation_;
    std::vector<ErrorArgument> arguments_;
    std::vector<StackLine> stack_;
};

// The program's own routines active at the caller, innermost first, down to MAIN (when MAIN is
// active). Frames of this module are left out.
std::vector<StackLine> captureStack();

// The report text, CR LF line breaks:
//   description
//   operation                                  (when the error names one)
//      Args:                                   (when it carries arguments)
//        [   1] = N   12
//   (empty line)
//   stack calls:
//   LOGDBF(57)
//   ...
//   MAIN(40)
std::string errorReport(const RuntimeError& error);

// Writes the report to "error.txt" in the folder (replacing any earlier one), followed by one
// byte of value 26. Returns false when the file cannot be written.
bool writeErrorFile(const std::string& folder, const std::string& report);

}  // namespace zentrav
