/*
 * Turns a launch's arguments into one request line, sends it over an OwnSocket and collects what
 * comes back. The caller runs tooLong first, because say() turns an oversized line down and open
 * would then return none, just as it does for silence. After that open sends what openLine builds,
 * and readAnswer parses each line heard until the closing word.
 */
#include "front/open_request.h"

#include "front/own_socket.h"

#include <cstdio>

namespace front {

namespace {
// The trailing space is part of the match: hear() trims blanks, so a bare "taken" with no flag
// after it is no answer.
const std::string openWord = "open ";
const std::string takenWord = "taken ";
const std::string unavailableWord = "unavailable ";
const std::string refusedWord = "refused ";
const std::string doneWord = "done";

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// A JSON text, escaped as the app's own JSON writer escapes it.
void quote(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}
} // namespace

std::string openLine(const std::vector<std::string>& args)
{
    std::string line = openWord + '[';
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            line += ',';
        quote(line, args[i]);
    }
    return line + ']';
}

std::optional<Answer> readAnswer(const std::string& line)
{
    if (startsWith(line, takenWord))
        return Answer{line.substr(takenWord.size()), true, {}};
    if (startsWith(line, unavailableWord))
        return Answer{line.substr(unavailableWord.size()), false, {}};
    if (startsWith(line, refusedWord)) {
        // A flag is one word; the reason is the rest of the line.
        const std::string rest = line.substr(refusedWord.size());
        // For "--mission no such" the flag is "--mission" and the reason "no such". Without a
        // space, substr(0, npos) keeps the whole rest as the flag and the reason is empty.
        const size_t space = rest.find(' ');
        return Answer{rest.substr(0, space), false,
                      space == std::string::npos ? std::string() : rest.substr(space + 1)};
    }
    return std::nullopt;
}

std::optional<std::vector<Answer>> open(OwnSocket& socket, const std::vector<std::string>& args, int waitMs)
{
    if (!socket.say(openLine(args)))
        return std::nullopt;
    std::vector<Answer> answers;
    // One deadline covers all the answers together, so a copy that sends many lines cannot stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (const std::optional<std::string> line = socket.hear(deadline)) {
        if (*line == doneWord)
            return answers;
        if (std::optional<Answer> a = readAnswer(*line))
            answers.push_back(std::move(*a));
    }
    // Reached when hear() gives up before "done"; answers already collected are dropped, as the
    // list may be incomplete.
    return std::nullopt;
}

std::string noAnswer()
{
    // It may have closed the connection at once, or said nothing for the whole wait.
    return "the running copy did not answer (it was given " + std::to_string(answerWaitMs / 1000)
           + " s); nothing was opened";
}

std::optional<std::string> tooLong(const std::vector<std::string>& args)
{
    // Measured on the finished line, since escaping makes it longer than the arguments: a quote or
    // backslash takes two bytes, some control characters six.
    const size_t size = openLine(args).size();
    if (size <= OwnSocket::maxLine)
        return std::nullopt;
    return "the arguments make a request of " + std::to_string(size) + " bytes, more than the running copy reads ("
           + std::to_string(OwnSocket::maxLine) + "); nothing was opened";
}

std::string notAvailable(const std::string& flag) { return flag + ": not available in this build"; }

} // namespace front
