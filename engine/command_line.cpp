/*
 * Splits a subcommand's arguments into operands and option pairs in one pass from left to right,
 * and looks the options up afterwards, with absence kept apart from an empty value.
 */
#include "command_line.h"

namespace engine {

std::optional<QString> CommandLine::option(const QString& name) const
{
    const auto it = options.constFind(name);
    if (it == options.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> CommandLine::nonEmpty(const QString& name) const
{
    auto v = option(name);
    if (!v || v->isEmpty())
        return std::nullopt;
    return v;
}

// `failure` must not be null; it is written only when the result is nullopt.
std::optional<CommandLine> CommandLine::parse(const QString& subcommand, const QStringList& args, int required,
                                              const QStringList& usage, const QStringList& known, Failure* failure,
                                              int optional)
{
    CommandLine cl;
    if (args.size() < required) {
        *failure = {2, subcommand + " needs " + usage.join(QLatin1Char(' '))};
        return std::nullopt;
    }
    cl.operands = args.mid(0, required);
    int i = required;
    // A known option name ends the optional operands early: with one required and one optional,
    // "hi --context f" gives the operand "hi" and the pair --context, f.
    for (int extra = 0; extra < optional && i < args.size() && !known.contains(args.at(i)); ++extra)
        cl.operands << args.at(i++);
    // Stepping by two keeps values from being checked as names.
    for (; i < args.size(); i += 2) {
        const QString& name = args.at(i);
        if (!known.contains(name)) {
            *failure = {2, QStringLiteral("unknown option %1 for %2").arg(name, subcommand)};
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            *failure = {2, name + " needs a value"};
            return std::nullopt;
        }
        // The launcher deletes the file after the first "--image"/"--context"; use that one too.
        if (!cl.options.contains(name))
            cl.options.insert(name, args.at(i + 1));
    }
    return cl;
}

} // namespace engine
