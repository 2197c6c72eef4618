/*
 * Finds the id of a running instance from the path of its program: the CFBundleIdentifier of the
 * Info.json beside its bin folder, or else the program's file name. `instanceId` reads the file
 * whole and passes the text to `topLevelString`, which runs a JsonReader over it once, front to
 * back. Two kinds of "nothing" are kept apart throughout: an outer nullopt means the answer cannot
 * be told, while an inner one means the text was read and holds no such string. Only the second
 * falls back to the file name.
 */
#include "front/bundle_id.h"

#include "front/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace front {

namespace {

// A strict reader of JSON (RFC 8259), which knows only enough to find one string of the outer
// object. Whatever JSON allows it reads; where a reader could differ (a byte-order mark, deep
// nesting) it gives up, so the app, not this, decides.
class JsonReader {
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit JsonReader(const std::string& text) : s_(text) {}

    // The outer optional is empty when the text is not accepted, the inner one when the key is
    // absent or its last value is not a string. Reading goes on after a match, since a later
    // duplicate or a broken ending changes the answer.
    std::optional<std::optional<std::string>> outerString(const std::string& key)
    {
        std::optional<std::string> found;
        space();
        if (!take('{'))
            return std::nullopt;
        space();
        // Each comma must be followed by another member, so {"a":1,} fails where the next name is
        // read.
        if (!take('}')) {
            do {
                space();
                std::string name;
                if (!string(&name))
                    return std::nullopt;
                space();
                if (!take(':'))
                    return std::nullopt;
                space();
                std::string text;
                // Decided before reading, because reading moves the cursor past the quote.
                const bool isString = at() == '"';
                if (isString ? !string(&text) : !value(1))
                    return std::nullopt;
                // A key given twice: the later one counts, as in the app's reading.
                if (name == key)
                    found = isString ? std::optional<std::string>(text) : std::nullopt;
                space();
            } while (take(','));
            if (!take('}'))
                return std::nullopt;
        }
        space();
        // After the closing brace only white space may follow.
        if (i_ != s_.size())
            return std::nullopt;
        return found;
    }

private:
    // Bounds the recursion of `value`, and with it the stack. Values of the outer object are at
    // depth 1 and each array or object adds one, so a value at depth 65 is refused.
    static constexpr int maxDepth = 64;

    char at() const { return i_ < s_.size() ? s_[i_] : '\0'; }
    bool take(char c)
    {
        // `at` gives NUL at the end of the text; the length test keeps that from passing as a real
        // character.
        if (at() != c || i_ >= s_.size())
            return false;
        ++i_;
        return true;
    }
    void space()
    {
        while (at() == ' ' || at() == '\t' || at() == '\n' || at() == '\r')
            ++i_;
    }
    // A failure leaves the cursor where it stopped. Nothing here steps back, as any failure gives
    // up the whole text.
    bool word(const char* w)
    {
        for (; *w; ++w)
            if (!take(*w))
                return false;
        return true;
    }

    bool value(int depth)
    {
        if (depth > maxDepth)
            return false;
        switch (at()) {
        case '"':
            return string(nullptr);
        case '{': {
            ++i_;
            space();
            if (take('}'))
                return true;
            do {
                space();
                if (!string(nullptr))
                    return false;
                space();
                if (!take(':'))
                    return false;
                space();
                if (!value(depth + 1))
                    return false;
                space();
            } while (take(','));
            return take('}');
        }
        case '[': {
            ++i_;
            space();
            if (take(']'))
                return true;
            do {
                space();
                if (!value(depth + 1))
                    return false;
                space();
            } while (take(','));
            return take(']');
        }
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            // Also takes the end of the text and stray characters, which fail for want of a digit.
            return number();
        }
    }

    bool digits()
    {
        const size_t from = i_;
        while (at() >= '0' && at() <= '9')
            ++i_;
        return i_ > from;
    }
    bool number()
    {
        take('-');
        // A leading zero stands alone: of 012 only the 0 is read, and the caller then fails on the
        // 1, where it wants a comma or a closing bracket.
        if (!take('0') && !(at() >= '1' && at() <= '9' && digits()))
            return false;
        if (take('.') && !digits())
            return false;
        if (at() == 'e' || at() == 'E') {
            ++i_;
            // At most one sign; a second one fails as a missing digit.
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }

    // Appends a code point as UTF-8: U+00E9 becomes the bytes C3 A9. Without `out` the text is
    // checked but not kept. Surrogate halves must be dealt with before the call.
    static void put(std::string* out, unsigned cp)
    {
        if (!out)
            return;
        if (cp < 0x80) {
            *out += char(cp);
        } else if (cp < 0x800) {
            *out += char(0xC0 | (cp >> 6));
            *out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *out += char(0xE0 | (cp >> 12));
            *out += char(0x80 | ((cp >> 6) & 0x3F));
            *out += char(0x80 | (cp & 0x3F));
        } else {
            *out += char(0xF0 | (cp >> 18));
            *out += char(0x80 | ((cp >> 12) & 0x3F));
            *out += char(0x80 | ((cp >> 6) & 0x3F));
            *out += char(0x80 | (cp & 0x3F));
        }
    }
    // Reads exactly four digits of either case, so 00e9 gives 233. On failure `v` may hold a
    // partial value.
    bool hex4(unsigned* v)
    {
        *v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = at();
            unsigned d;
            if (c >= '0' && c <= '9')
                d = unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = unsigned(c - 'A' + 10);
            else
                return false;
            *v = *v * 16 + d;
            ++i_;
        }
        return true;
    }
    bool utf8(std::string* out)
    {
        unsigned cp;
        // A length of 0 means the bytes are not accepted; otherwise they are copied as they stand.
        const size_t n = utf8Char(s_.data() + i_, s_.size() - i_, &cp);
        if (n == 0)
            return false;
        if (out)
            out->append(s_, i_, n);
        i_ += n;
        return true;
    }
    // Starts on the opening quote and ends just past the closing one. A null `out` only checks, as
    // for names and values inside nested objects.
    bool string(std::string* out)
    {
        if (!take('"'))
            return false;
        while (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            // JSON wants control characters escaped, so a raw line break in a string is refused.
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                if (!utf8(out))
                    return false;
                continue;
            }
            ++i_;
            if (c != '\\') {
                if (out)
                    *out += char(c);
                continue;
            }
            // A backslash at the very end makes this NUL, which falls to `default` and fails.
            const char e = at();
            ++i_;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                put(out, unsigned(e));
                break;
            case 'b':
                put(out, '\b');
                break;
            case 'f':
                put(out, '\f');
                break;
            case 'n':
                put(out, '\n');
                break;
            case 'r':
                put(out, '\r');
                break;
            case 't':
                put(out, '\t');
                break;
            case 'u': {
                unsigned cp;
                if (!hex4(&cp))
                    return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    unsigned low;
                    if (!take('\\') || !take('u') || !hex4(&low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    // A low half with no high half before it.
                    return false;
                }
                // A NUL cannot stand in a path.
                if (cp == 0)
                    return false;
                put(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    const std::string& s_;
    size_t i_ = 0;
};

// Info.json is a few hundred bytes; past a megabyte it is not one this reader takes.
constexpr off_t maxInfo = 1 << 20;

// A path ending in a slash gives an empty name, which `instanceId` replaces.
std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes off one level per call: /opt/x/bin/zephle, then /opt/x/bin, then /opt/x. A bare name gives
// "." and a direct child of the root gives "/".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::optional<std::optional<std::string>> topLevelString(const std::string& json, const std::string& key)
{
    return JsonReader(json).outerString(key);
}

// Gives nullopt only when an Info.json may be there but cannot be opened, read or parsed; falling
// back to the name then could give a different id from the one in the file.
std::optional<std::string> instanceId(const std::string& appPath)
{
    const std::string exe = fileName(appPath);
    const std::string byName = exe.empty() ? "zephle" : exe;
    const std::string bin = folderOf(appPath);
    if (fileName(bin) != "bin")
        return byName;
    // /opt/x/bin/zephle leads to /opt/x/Resources/Info.json, and the relative bin/zephle to
    // ./Resources/Info.json.
    const std::string info = folderOf(bin) + "/Resources/Info.json";
    const int fd = ::open(info.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a file that does not exist means "no id given"; a refused permission, for one, leaves
    // the answer open.
    if (fd < 0)
        return errno == ENOENT ? std::optional<std::string>(byName) : std::nullopt;
    struct stat st {};
    std::string text;
    // Asked of the open descriptor, so it describes the very file being read. The size is checked
    // before it sets the buffer's length.
    bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxInfo;
    if (whole) {
        text.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            // A read may return less than asked or be interrupted by a signal, hence the loop.
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            // An error, or an end before the expected size, leaves `got` short, and the text is
            // then refused instead of parsed in part.
            if (n <= 0)
                break;
            got += size_t(n);
        }
        whole = got == text.size();
    }
    ::close(fd);
    if (!whole)
        return std::nullopt;
    const auto id = topLevelString(text, "CFBundleIdentifier");
    if (!id)
        return std::nullopt;
    // A missing key, a value that is not a string and an empty string all fall back to the name.
    return *id && !(*id)->empty() ? **id : byName;
}

} // namespace front
