#include "front/launch_words.h"

#include "front/utf8.h"

#include <algorithm>

namespace front {

const std::vector<OpeningFlag>& openingFlags()
{
    static const std::vector<OpeningFlag> flags{
        {"--guide-open", 0, false}, {"--dock-open", 0, false}, {"--enhance", 0, false}, {"--commands", 0, false},
        {"--usage", 0, false},      {"--marlo", 0, false},     {"--history", 0, false}, {"--checklist", 1, false},
        {"--talk-link", 0, false},  {"--settings", 1, true},   {"--lenses", 0, false},  {"--mission", 1, false},
        {"--fleet", 1, true},
    };
    return flags;
}

Launch judge(const std::vector<std::string>& args)
{
    const auto& flags = openingFlags();
    const auto flagNamed = [&](const std::string& word) {
        return std::find_if(flags.begin(), flags.end(), [&](const OpeningFlag& f) { return word == f.name; });
    };
    // Every word that looks like an option must be one of the opening flags; the program path too
    // is a word the app's tables look at.
    for (size_t i = 0; i < args.size(); ++i) {
        if (!isUtf8(args[i]))
            return Launch::app;
        if (!args[i].empty() && args[i][0] == '-' && (i == 0 || flagNamed(args[i]) == flags.end()))
            return Launch::app;
    }
    // A flag counts where it first stands, with the words it needs after it whatever they are.
    for (const OpeningFlag& f : flags) {
        const auto at = std::find(args.begin(), args.end(), f.name);
        if (at == args.end())
            continue;
        const auto after = args.end() - at - 1;
        if (f.optional || after >= f.arguments)
            return Launch::open;
    }
    return Launch::reopen;
}

} // namespace front
