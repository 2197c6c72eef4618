#pragma once
// Command lines are read by position: a subcommand's operands are taken as they stand (free
// text may be "--context" or begin with "-"), and only what follows them are options, each
// taking the next argument as its value whatever it looks like.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

// A refusal: the exit status and the one line for standard error (without "zephle: ").
struct Failure {
    int code = 1;
    QString reason;
};

struct CommandLine {
    QStringList operands;
    QMap<QString, QString> options; // the first occurrence of each option

    std::optional<QString> option(const QString& name) const;
    // The option's value when given and not empty: an empty value means "not chosen".
    std::optional<QString> nonEmpty(const QString& name) const;

    // `args` are the arguments after the subcommand. The first `required` are operands, then
    // up to `optional` more operands as long as they are not one of `known`; the rest must be
    // pairs of a known option and its value.
    static std::optional<CommandLine> parse(const QString& subcommand, const QStringList& args, int required,
                                            const QStringList& usage, const QStringList& known, Failure* failure,
                                            int optional = 0);
};

} // namespace engine
