/*
 * Composes the help text as a list of lines from the same tables that parse the command line, so a
 * listed flag and a parsed flag share one spelling. helpLines sorts the rows whose handlers are
 * filled into the user's list or one of four developers' lists, then prints the lists in a fixed
 * order. Two local lookups keyed by the flag's spelling supply the placeholder words and the
 * one-line descriptions; a flag absent from them still gets a row. Two small scans tell whether
 * help or the version was asked for.
 */
#include "base/devmodes/help_text.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace devmodes {

namespace {

// The words a flag takes, spelled for a reader; the rows only know how many.
QString wordsOf(const QString& flag, int count, bool takesPort)
{
    // An entry here wins outright: count and takesPort are ignored for it. It also covers optional
    // words that the counts cannot express, such as "[grok]", whose row takes 0 words. The keys
    // must match the tables' spelling exactly, or the row falls back to bare placeholders.
    static const QHash<QString, QString> named{
        {QStringLiteral("--transcribe"), QStringLiteral("<audio file> [model]")},
        {QStringLiteral("--bench-stt"), QStringLiteral("<model> <runs> [--full] [--gpu] [--lang <code>] <files...>")},
        {QStringLiteral("--fleet-shots"), QStringLiteral("<folder>")},
        {QStringLiteral("--mission"), QStringLiteral("<name> | shelf")},
        {QStringLiteral("--settings"), QStringLiteral("[pane]")},
        {QStringLiteral("--fleet"), QStringLiteral("[layout]")},
        {QStringLiteral("--paste-target-check"), QStringLiteral("[grok]")},
        {QStringLiteral("--checklist"), QStringLiteral("<board>")},
        {QStringLiteral("--guide-sim"), QStringLiteral("<folder>")},
        {QStringLiteral("--guide-308-check"), QStringLiteral("<picture prefix>")},
        {QStringLiteral("--guide-fold-check"), QStringLiteral("<picture prefix>")},
        {QStringLiteral("--guide-colors"), QStringLiteral("<picture prefix>")},
        {QStringLiteral("--guide-check"), QStringLiteral("<bundle id> <goal> <out.png>")},
        {QStringLiteral("--guide-shot"), QStringLiteral("<bundle id> <goal> <out.png> [--dark]")},
        {QStringLiteral("--guide-dns-check"), QStringLiteral("<picture prefix>")},
        {QStringLiteral("--guide-ask-check"),
         QStringLiteral("<bundle id> <goal> <question> <picture prefix> <steps done>")},
        {QStringLiteral("--time-guide"), QStringLiteral("<bundle id> <goal>")},
    };
    if (const auto it = named.find(flag); it != named.end())
        return *it;
    QStringList words;
    // The port is one of the counted words, so it uses one up: count 1 with a port gives "<port>",
    // count 2 without one gives "<word> <word>".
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

// What the flags a user runs open, in a line each; a flag without one is a developer's.
QString whatItOpens(const QString& flag)
{
    static const QHash<QString, QString> said{
        {QStringLiteral("--mission"), QStringLiteral("open a mission in the agents window (shelf: the deleted ones)")},
        {QStringLiteral("--history"), QStringLiteral("open Claude History, your past Claude Code sessions")},
        {QStringLiteral("--commands"), QStringLiteral("open Claude Commands, the commands and keys of Claude")},
        {QStringLiteral("--lenses"), QStringLiteral("open the Snippets window")},
        {QStringLiteral("--marlo"), QStringLiteral("open the chief of staff's window")},
        {QStringLiteral("--dock-open"), QStringLiteral("open the dock beside the floating icon")},
        {QStringLiteral("--settings"), QStringLiteral("open Settings, at a pane when one is named")},
        {QStringLiteral("--usage"), QStringLiteral("open the usage meter")},
        {QStringLiteral("--fleet"), QStringLiteral("open the fleet chart")},
        {QStringLiteral("--enhance"), QStringLiteral("open the prompt enhancer")},
        {QStringLiteral("--checklist"), QStringLiteral("open a checklist board")},
        {QStringLiteral("--guide-open"), QStringLiteral("open the screen guide")},
    };
    // An unlisted flag yields an empty string, which helpLines takes as the sign to list it for
    // developers.
    return said.value(flag);
}

// The user's rows: the command, padded, then what it does.
QStringList userRows(const QList<std::pair<QString, QString>>& rows)
{
    // The width comes from the longest command, program name included, so that the descriptions
    // start in one column.
    qsizetype widest = 0;
    for (const auto& r : rows)
        widest = std::max(widest, r.first.size());
    QStringList out;
    for (const auto& r : rows)
        out << QStringLiteral("  %1   %2").arg(r.first.leftJustified(widest), r.second);
    return out;
}

} // namespace

bool wantsHelp(const QStringList& args)
{
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h"))
            return true;
    return false;
}

// The search starts at 1, past the program path, and gives -1 when nothing matches, so a hit is
// always greater than 0.
bool wantsVersion(const QStringList& args) { return args.indexOf(QStringLiteral("--version"), 1) > 0; }

QStringList helpLines(const QString& program, const DevModeTable& table, const QStringList& settingsPanes)
{
    QList<std::pair<QString, QString>> runs{
        {program, QStringLiteral("start the app, or bring the running one forward")}};
    QStringList opening, checks, utilities, selfTests;
    for (const DevFlagRow& r : devFlagTable()) {
        if (!table[r.flag].run)
            continue;
        const QString flag = QString::fromLatin1(r.name);
        const int count = r.found == Found::anywhere ? 0 : r.arguments;
        const QString words = wordsOf(flag, count, false);
        // A flag reaches the user's rows only if it leaves the app running and has a description.
        // The rest are split by endsProcess: --talk-link, which has no description, goes to
        // opening, and --pill-check goes to checks.
        if (const QString what = whatItOpens(flag); !r.endsProcess && !what.isEmpty())
            runs.append({program + u' ' + (words.isEmpty() ? flag : flag + u' ' + words), what});
        else
            (r.endsProcess ? checks : opening) << row(flag, words);
    }
    // Added by hand because neither --version nor --help has a row in the flag tables; coming
    // after the loop, they close the user's rows.
    runs.append({program + QStringLiteral(" --version"), QStringLiteral("print the version")});
    runs.append({program + QStringLiteral(" --help"), QStringLiteral("this text (-h as well)")});
    for (int k = 0; k < utilityCount; ++k) {
        if (!table[UtilityKind(k)])
            continue;
        const QString flag = flagOf(UtilityKind(k));
        // All three utility flags have named words, so the count of 1 matters only for a new flag
        // without an entry there, which would show "<word>".
        utilities << row(flag, wordsOf(flag, 1, false));
    }
    for (const SelfTestRow& r : selfTestTable()) {
        // "--transcribe" is a self-test only as the last word; the mode with a file is the
        // utility's, listed when that is built.
        if (!table[r.test] || r.test == SelfTest::transcribe)
            continue;
        const QString flag = QString::fromLatin1(r.flag);
        // A count of -1 stands for all the remaining words; raised to 0, it adds no placeholder.
        selfTests << row(flag, wordsOf(flag, std::max(r.arguments, 0), r.takesPort));
    }

    QStringList out{QStringLiteral("Usage: %1 [option...]").arg(program),
                    QStringLiteral("It lives in the tray, or in its agents window on a desktop without one. Started "
                                   "again while it runs,"),
                    QStringLiteral("it hands the options to the running copy."), QString()};
    out += userRows(runs);
    // Needs both the handler and at least one name; otherwise panes would be shown for an unlisted
    // flag, or a title with nothing after it.
    if (table[DevFlag::settings].run && !settingsPanes.isEmpty())
        out << QString() << QStringLiteral("Settings panes: ") + settingsPanes.join(QStringLiteral(", "));
    out << QString() << QStringLiteral("Without a display: QT_QPA_PLATFORM=offscreen %1").arg(program);
    out << QString() << developersTitle << QString() << QStringLiteral("Environment:")
        << QStringLiteral(
               "  ZEPHLE_DESKTOP=linux|sim|sim:<scene>   the desktop to read and press (default: this session's)")
        << QStringLiteral("  ZEPHLE_FLAVOR=hobbet|lumora|mossby      the edition")
        << QStringLiteral("  ZEPHLE_LOG=<file>                       where the log goes");
    // Appends to out by reference, so the order of the calls below is the order printed. An empty
    // list leaves out its title and blank line as well.
    const auto section = [&out](const QString& title, const QStringList& rows) {
        if (rows.isEmpty())
            return;
        out << QString() << title;
        out += rows;
    };
    section(QStringLiteral("Open something in the app (handed to a running copy):"), opening);
    // Self-tests end the process too, so they share a title with the ending flags, which come
    // first.
    section(QStringLiteral("Checks that print and end:"), checks + selfTests);
    section(QStringLiteral("Modes that run instead of the app:"), utilities);
    return out;
}

} // namespace devmodes
