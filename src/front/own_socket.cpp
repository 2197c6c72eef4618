/*
 * A client for a local stream socket that carries lines of text. The constructor does all the
 * checking and connecting and leaves its verdict in found_; say() and hear() do nothing unless
 * that is connected. Bytes received beyond the line being returned stay in heard_ for the next
 * hear(), so the order of lines is kept across calls.
 */
#include "front/own_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace front {

OwnSocket::OwnSocket(const std::string& path, int connectMs)
{
    sockaddr_un address{};
    // The path must leave room for a terminating zero, which the zeroed address supplies as only
    // the path's own bytes are copied in. An empty or longer path leaves found_ at none.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return;
    // Looked at before anything is said: a socket someone else put there or may open is not
    // the running copy's.
    struct stat st {};
    // lstat() does not follow links, so a link to a socket counts as no socket.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return;
    const uid_t me = ::geteuid();
    if (st.st_uid != me) {
        refuse(path + " is not this user's own socket (it belongs to user id " + std::to_string(st.st_uid) + ")");
        return;
    }
    // Any permission bit for group or others is enough: 0755 & 077 is 055 and refused, 0600 & 077
    // is 0 and passes.
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        refuse(path + " is open to other users (mode " + mode + ")");
        return;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    // A copy whose queue of connections is full makes connect() wait; not for ever.
    const timeval limit{connectMs / 1000, (connectMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // The send timeout set above bounds connect() and also each later send(); 1500 ms would be
    // split into 1 s and 500000 µs.
    int rc;
    do
        rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (rc < 0 && errno == EINTR);
    // found_ stays none here, not refused: nobody listens, so the caller may start the app
    // instead.
    if (rc < 0) {
        close();
        return;
    }
    // The file could have been swapped since it was looked at: the listener itself must be ours.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != me) {
        refuse("the copy listening on " + path + " runs as user id " + std::to_string(peer.uid));
        return;
    }
    found_ = Found::connected;
}

OwnSocket::~OwnSocket() { close(); }

void OwnSocket::refuse(const std::string& why)
{
    close();
    found_ = Found::refused;
    refusal_ = why + "; nothing was handed to it";
}

void OwnSocket::close()
{
    // Resetting fd_ to -1 makes a second call harmless, which happens when the destructor runs
    // after refuse().
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool OwnSocket::say(const std::string& line)
{
    if (found_ != Found::connected || line.size() > maxLine)
        return false;
    const std::string bytes = line + '\n';
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the line, so the loop goes on from `sent`. MSG_NOSIGNAL
        // turns a vanished peer into an error return instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

std::optional<std::string> OwnSocket::hear(std::chrono::steady_clock::time_point deadline)
{
    while (found_ == Found::connected) {
        // One read can bring several lines: from "taken --usage\ndone\n" this call returns the
        // first and the next call finds "done" without touching the socket.
        if (const size_t end = heard_.find('\n'); end != std::string::npos) {
            std::string line = heard_.substr(0, end);
            heard_.erase(0, end + 1);
            // Read as the channel's lines are read: without the blanks around them.
            const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
            while (!line.empty() && blank(line.back()))
                line.pop_back();
            size_t lead = 0;
            while (lead < line.size() && blank(line[lead]))
                ++lead;
            return line.substr(lead);
        }
        if (heard_.size() > maxLine)
            return std::nullopt;
        // Worked out anew each round, so interruptions and partial lines do not extend the wait.
        // Past the deadline it is clamped to 0, because a negative timeout would make poll() wait
        // for ever.
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd_, POLLIN, 0};
        const int rc = ::poll(&ready, 1, int(std::max<long long>(0, left.count())));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        heard_.append(buffer, size_t(n));
    }
    return std::nullopt;
}

} // namespace front
