#pragma once
// Which launches the front can hand to a running copy without the app: a plain launch (the copy
// comes forward) and one whose every option is a flag that opens something in the copy
// (--mission, --usage, ...). Anything else is the app's to judge: help, the version, the checks
// that print and end, self-tests, utility modes, Qt's options, words that are no UTF-8.
#include <string>
#include <vector>

namespace front {

enum class Launch {
    app,    // exec the app with the same arguments
    reopen, // hand "reopen" over
    open,   // hand the arguments over as "open" and wait for the answers
};

// A flag that opens something in the running copy, as the app's launch table has it.
struct OpeningFlag {
    const char* name;
    int arguments; // words it needs after it; with `optional`, at most one word it may take
    bool optional; // the word after it, if any, is its value
};
const std::vector<OpeningFlag>& openingFlags();

// `args` as the system gave them, the program path first.
Launch judge(const std::vector<std::string>& args);

} // namespace front
