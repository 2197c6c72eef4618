#pragma once
// The "open" request a later launch makes of the running copy: its arguments as one line,
// "open <JSON list of texts>", answered one line per flag that opens something ("taken <flag>",
// "unavailable <flag>", "refused <flag> <reason>"), then "done".
#include <optional>
#include <string>
#include <vector>

namespace front {

class OwnSocket;

// What the running copy did with a handed flag.
struct Answer {
    std::string flag;
    bool taken = false;  // false: not in this build, or refused
    std::string refused; // why a flag of this build was not carried out
    bool operator==(const Answer&) const = default;
};

// How long a later launch waits for the running copy's answers.
inline constexpr int answerWaitMs = 5000;

// The request line (without its line feed) for UTF-8 arguments.
std::string openLine(const std::vector<std::string>& args);
// One answer line; none for "done" or a line that is no answer.
std::optional<Answer> readAnswer(const std::string& line);
// Hands the arguments over on `socket` and waits at most `waitMs` for the answers; none when the
// copy does not take them, or its answer does not come in time.
std::optional<std::vector<Answer>> open(OwnSocket& socket, const std::vector<std::string>& args,
                                        int waitMs = answerWaitMs);

// What a later launch says on standard error when the copy took the request and said nothing.
std::string noAnswer();
// What it says there when its arguments make a request longer than the copy reads (which would
// drop it); none when they fit.
std::optional<std::string> tooLong(const std::vector<std::string>& args);
// What it prints for a flag the running copy's build does not have, and the status it ends with.
std::string notAvailable(const std::string& flag);
inline constexpr int notAvailableStatus = 2;

} // namespace front
