#include "front/runtime_folder.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace front {

namespace {

// A folder is the user's runtime folder when it can be made now, or is already a folder (not a
// link to one) owned by this user with no access for anyone else.
bool usable(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

// The path with "." and empty parts dropped and ".." taken back, as the app's own paths are cleaned.
std::string cleaned(const std::string& path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

std::string userName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 1024));
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < 1 << 20)
        buffer.resize(buffer.size() * 2);
    return found ? std::string(found->pw_name) : std::string();
}

} // namespace

std::string runtimeFolder()
{
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    // Relative values are ignored, as the base-directory rules say.
    if (given && given[0] == '/' && usable(given))
        return given;
    const char* tmp = std::getenv("TMPDIR");
    const std::string temp = cleaned(tmp && tmp[0] ? tmp : "/tmp/");
    const std::string fallback = temp + "/runtime-" + userName();
    return usable(fallback) ? fallback : std::string();
}

} // namespace front
