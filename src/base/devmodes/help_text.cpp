#include "base/devmodes/help_text.h"

#include <QHash>
#include <algorithm>

namespace devmodes {

namespace {

// The words a flag takes, spelled for a reader; the rows only know how many.
QString wordsOf(const QString& flag, int count, bool takesPort)
{
    static const QHash<QString, QString> named{
        {QStringLiteral("--transcribe"), QStringLiteral("<audio file> [model]")},
        {QStringLiteral("--bench-stt"), QStringLiteral("<model> <runs> [--full] [--gpu] [--lang <code>] <files...>")},
        {QStringLiteral("--fleet-shots"), QStringLiteral("<folder>")},
        {QStringLiteral("--mission"), QStringLiteral("<name> | shelf")},
        {QStringLiteral("--settings"), QStringLiteral("[pane]")},
        {QStringLiteral("--fleet"), QStringLiteral("[layout]")},
        {QStringLiteral("--paste-target-check"), QStringLiteral("[grok]")},
        {QStringLiteral("--checklist"), QStringLiteral("<board>")},
    };
    if (const auto it = named.find(flag); it != named.end())
        return *it;
    QStringList words;
    if (takesPort) {
        words << QStringLiteral("<port>");
        --count;
    }
    for (int i = 0; i < count; ++i)
        words << QStringLiteral("<word>");
    return words.join(u' ');
}

QString row(const QString& flag, const QString& words)
{
    return QStringLiteral("  %1").arg(words.isEmpty() ? flag : flag + u' ' + words);
}

} // namespace

bool wantsHelp(const QStringList& args)
{
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h"))
            return true;
    return false;
}

QStringList helpLines(const QString& program, const DevModeTable& table)
{
    QStringList out{
        QStringLiteral("Usage: %1 [flag...]").arg(program),
        QStringLiteral("Starts the app in the tray; a second start hands its flags to the running copy."),
        QString(),
        QStringLiteral("Environment:"),
        QStringLiteral(
            "  ZEPHLE_DESKTOP=linux|sim|sim:<scene>   the desktop to read and press (default: this session's)"),
        QStringLiteral("  ZEPHLE_FLAVOR=hobbet|lumora|mossby      the edition"),
        QStringLiteral("  ZEPHLE_LOG=<file>                       where the log goes"),
    };
    QStringList opening, checks, utilities, selfTests;
    for (const DevFlagRow& r : devFlagTable()) {
        if (!table[r.flag].run)
            continue;
        const QString flag = QString::fromLatin1(r.name);
        const int count = r.found == Found::anywhere ? 0 : r.arguments;
        (r.endsProcess ? checks : opening) << row(flag, wordsOf(flag, count, false));
    }
    for (int k = 0; k < utilityCount; ++k) {
        if (!table[UtilityKind(k)])
            continue;
        const QString flag = flagOf(UtilityKind(k));
        utilities << row(flag, wordsOf(flag, 1, false));
    }
    for (const SelfTestRow& r : selfTestTable()) {
        // "--transcribe" is a self-test only as the last word; the mode with a file is the
        // utility's, listed when that is built.
        if (!table[r.test] || r.test == SelfTest::transcribe)
            continue;
        const QString flag = QString::fromLatin1(r.flag);
        selfTests << row(flag, wordsOf(flag, std::max(r.arguments, 0), r.takesPort));
    }
    const auto section = [&out](const QString& title, const QStringList& rows) {
        if (rows.isEmpty())
            return;
        out << QString() << title;
        out += rows;
    };
    section(QStringLiteral("Open something in the app (handed to a running copy):"), opening);
    section(QStringLiteral("Checks that print and end:"), checks + selfTests);
    section(QStringLiteral("Modes that run instead of the app:"), utilities);
    out << QString() << QStringLiteral("  -h, --help   this text");
    return out;
}

} // namespace devmodes
