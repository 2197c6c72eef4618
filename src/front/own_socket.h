#pragma once
// The later launch's end of the running copy's local socket, in plain system calls, so it works
// before (or without) any application object. It talks only to a socket of this user's own: the
// file is a socket owned by this user that no one else may open, and the process listening on it
// runs as this user. A socket that fails that is refused, and why is said.
#include <chrono>
#include <optional>
#include <string>

namespace front {

class OwnSocket {
public:
    enum class Found {
        none,      // nothing answers there (no file, a file left by a copy that died, no socket)
        refused,   // a socket that is not this user's own: nothing is said to it
        connected, // a copy of this user's answers
    };
    // A line of the socket is at most this long, both ways.
    static constexpr size_t maxLine = 64 * 1024;

    explicit OwnSocket(const std::string& path, int connectMs = 1000);
    ~OwnSocket();
    OwnSocket(const OwnSocket&) = delete;
    OwnSocket& operator=(const OwnSocket&) = delete;

    Found found() const { return found_; }
    // Why the socket was refused, a sentence for the user ("… ; nothing was handed to it").
    const std::string& refusal() const { return refusal_; }

    // The whole line, with its line feed; false when the copy did not take it.
    bool say(const std::string& line);
    // The next line the copy says, without its line end; none when the connection ended, a line
    // grew past maxLine, or nothing whole came before `deadline`.
    std::optional<std::string> hear(std::chrono::steady_clock::time_point deadline);

private:
    void refuse(const std::string& why);
    void close();
    int fd_ = -1;
    Found found_ = Found::none;
    std::string refusal_;
    std::string heard_;
};

} // namespace front
