#include "front/front.h"

#include "front/bundle_id.h"
#include "front/launch_words.h"
#include "front/open_request.h"
#include "front/own_socket.h"
#include "front/runtime_folder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace front {

namespace {

bool unset(const char* name)
{
    const char* v = std::getenv(name);
    return !v || !v[0];
}

std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The app, at `relative` from this program's folder: the kernel's word for where this program is,
// else the path it was started by.
std::string appPath(const char* relative, const char* argv0)
{
    std::string self = resolved("/proc/self/exe");
    if (self.empty() && argv0 && std::strchr(argv0, '/'))
        self = resolved(argv0);
    if (self.empty())
        return relative;
    return self.substr(0, self.rfind('/') + 1) + relative;
}

[[noreturn]] void becomeApp(const std::string& app, char** argv)
{
    ::execv(app.c_str(), argv);
    std::fprintf(stderr, "zephle: cannot start %s: %s\n", app.c_str(), std::strerror(errno));
    std::exit(127);
}

// What the launch hands over, and what it prints of the answers; none when no copy answers.
std::optional<int> handOver(Launch launch, const std::string& path, const std::vector<std::string>& args)
{
    OwnSocket socket(path);
    if (socket.found() == OwnSocket::Found::refused) {
        std::fprintf(stderr, "zephle: %s\n", socket.refusal().c_str());
        return 1;
    }
    if (socket.found() != OwnSocket::Found::connected)
        return std::nullopt;
    if (launch == Launch::reopen) {
        // Otherwise the copy went away meanwhile: the app starts in its place.
        if (!socket.say("reopen"))
            return std::nullopt;
        return 0;
    }
    if (const std::optional<std::string> why = tooLong(args)) {
        std::fprintf(stderr, "zephle: %s\n", why->c_str());
        return 1;
    }
    const std::optional<std::vector<Answer>> answers = open(socket, args);
    if (!answers) {
        std::fprintf(stderr, "zephle: %s\n", noAnswer().c_str());
        return 1;
    }
    int status = 0;
    for (const Answer& a : *answers)
        if (!a.refused.empty()) {
            std::fprintf(stderr, "zephle: %s\n", a.refused.c_str());
            status = std::max(status, 1);
        } else if (!a.taken) {
            std::printf("%s\n", notAvailable(a.flag).c_str());
            status = notAvailableStatus;
        }
    return status;
}

} // namespace

int run(int argc, char** argv, const char* app)
{
    const std::string exe = appPath(app, argc > 0 ? argv[0] : nullptr);
    const std::vector<std::string> args(argv, argv + argc);
    const Launch launch = judge(args);
    // Where the app would not hand over at once (a simulated desktop, no display to start on) it
    // is the app's to say what happens.
    const char* desktop = std::getenv("ZEPHLE_DESKTOP");
    const bool ownDesktop = !desktop || !desktop[0] || std::strcmp(desktop, "linux") == 0;
    const bool display = !unset("DISPLAY") || !unset("WAYLAND_DISPLAY") || !unset("QT_QPA_PLATFORM");
    if (launch == Launch::app || !ownDesktop || !display)
        becomeApp(exe, argv);
    const std::string real = resolved(exe);
    const std::optional<std::string> id = real.empty() ? std::nullopt : instanceId(real);
    if (!id)
        becomeApp(exe, argv);
    if (const std::optional<int> status = handOver(launch, runtimeFolder() + "/" + *id, args))
        return *status;
    becomeApp(exe, argv);
}

} // namespace front
