/*
 * Rewrites Markdown line by line, with a flag that a fence line flips and that exempts the lines
 * between from every rewrite but the last. A fence left open exempts everything after it.
 */
#include "base/telegram/telegram_plain_text.h"

#include <QRegularExpression>
#include <QStringList>

QString telegram_text::plainText(const QString& markdown)
{
    static const QRegularExpression heading(QStringLiteral("^\\s*#{1,6}\\s*"));
    static const QRegularExpression bullet(QStringLiteral("^(\\s*)[-*+]\\s+"));
    static const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+)\\*\\*"));
    // An asterisk touching a word on its outer side is no mark, so "2*3*4" stays as it is.
    static const QRegularExpression italic(QStringLiteral("(?<![\\w*])\\*([^*\\n]+)\\*(?![\\w*])"));
    static const QRegularExpression link(QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)"));
    static const QRegularExpression blankRuns(QStringLiteral("\\n{3,}"));
    QStringList out;
    bool code = false;
    for (QString line : markdown.split(QLatin1Char('\n'))) {
        qsizetype start = 0;
        while (start < line.size() && line[start] == QLatin1Char(' '))
            ++start;
        if (QStringView(line).mid(start).startsWith(QLatin1String("```"))) {
            code = !code;
            continue;
        }
        if (!code) {
            line.remove(heading);
            // Bullets go before italics, or "* one * two" would lose both asterisks as a pair.
            line.replace(bullet, QStringLiteral("\\1• "));
            line.replace(bold, QStringLiteral("\\1"));
            line.replace(italic, QStringLiteral("\\1"));
            line.replace(link, QStringLiteral("\\1 (\\2)"));
            line.remove(QLatin1Char('`'));
        }
        out.append(line);
    }
    // Runs on the joined text, so blank lines inside code are squeezed too.
    return out.join(QLatin1Char('\n')).replace(blankRuns, QStringLiteral("\n\n"));
}
