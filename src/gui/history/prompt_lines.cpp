#include "gui/history/prompt_lines.h"

#include "gui/shell/fitted_label.h"

#include <QFontMetricsF>
#include <algorithm>

QStringList PromptLines::layOut(const QString& prompt, const QFont& font, int width)
{
    return FittedLabel::wrapped(prompt, font, width, 2);
}

namespace {
// Two lines of a row hold far fewer characters than this; the rest of a long prompt is never
// drawn, so it is not laid out either.
constexpr qsizetype shownChars = 1024;

QString shownPart(const QString& prompt)
{
    if (prompt.size() <= shownChars)
        return prompt;
    const qsizetype cut = prompt.at(shownChars - 1).isHighSurrogate() ? shownChars - 1 : shownChars;
    return prompt.left(cut);
}
} // namespace

QStringList PromptLines::of(const QString& whole, const QFont& font, int width)
{
    const QString prompt = shownPart(whole);
    const QString key = font.key() + u'\x1f' + QString::number(width) + u'\x1f' + prompt;
    if (const QStringList* kept = lines_.object(key))
        return *kept;
    auto* lines = new QStringList(layOut(prompt, font, width));
    const QStringList out = *lines;
    lines_.insert(key, lines);
    return out;
}

int PromptLines::count(const QString& whole, const QFont& font, int width)
{
    const QString prompt = shownPart(whole);
    const bool breaks = std::any_of(prompt.cbegin(), prompt.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (!breaks) {
        qsizetype end = prompt.size();
        while (end > 0 && prompt.at(end - 1).isSpace())
            --end;
        // Before U+0300 the shaped width is the sum of the characters' own advances give or take
        // kerning and ligatures, a few per cent; far enough from the edge that decides the count
        // without shaping the text. Other scripts, and the texts near the edge, are laid out.
        QList<qreal>& table = advances_[font.key()];
        if (table.isEmpty())
            table.fill(-1, 0x300);
        const QFontMetricsF metrics(font);
        qreal wide = 0;
        bool simple = true;
        for (qsizetype i = 0; simple && i < end; ++i) {
            const char16_t c = prompt.at(i).unicode();
            simple = c < 0x300;
            if (simple) {
                if (table[c] < 0)
                    table[c] = metrics.horizontalAdvance(QChar(c));
                wide += table[c];
            }
        }
        if (simple && wide * 1.15 + 4 <= width)
            return 1;
        if (simple && wide * 0.85 - 4 >= width)
            return 2;
    }
    return int(std::max<qsizetype>(1, of(prompt, font, width).size()));
}
