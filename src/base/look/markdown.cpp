/*
 * Cuts a text into lines and folds them into blocks without looking back. A BlockParser gathers
 * paragraph, bullet and table lines, and appends a block once a blank line, a line of another sort
 * or the end closes the group. An open code fence overrides this and takes lines as they come.
 * finish() must follow the last line, or the group still being gathered is lost.
 */
#include "base/look/markdown.h"

namespace Markdown {

namespace {
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isLineBreak(text[i])) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    lines.append(text.mid(start));
    return lines;
}

// True when every code point of `s` is a number (decimal digits of any script, and other
// numeric characters), and there is at least one.
bool allNumeric(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (char32_t c : s.toUcs4())
        if (!QChar::isNumber(c))
            return false;
    return true;
}

// Empty cells pass too, so a row of blank cells is left out of the table just like "---" and
// ":-:".
bool isAlignmentRow(const QStringList& cells)
{
    for (const QString& cell : cells)
        for (QChar c : cell)
            if (c != u'-' && c != u':' && c != u' ')
                return false;
    return true;
}

// Strips the whole run of outer pipes, while empty cells inside stay: "|a||b|" gives "a", "" and
// "b".
QStringList cellsOf(const QString& line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && line[from] == u'|')
        ++from;
    while (to > from && line[to - 1] == u'|')
        --to;
    QStringList cells = line.mid(from, to - from).split(u'|');
    for (QString& cell : cells)
        cell = trimmed(cell);
    return cells;
}

class BlockParser {
public:
    QList<Block> out;
    QStringList para, items;
    QList<QStringList> rows;
    // Has a value while a fence is open, even before its first line, so an empty list differs from
    // none.
    std::optional<QStringList> codeLines;

    void emitPara()
    {
        if (!para.isEmpty())
            out.append(Block::paragraph(para.join(u' ')));
        para.clear();
    }
    void emitItems()
    {
        if (!items.isEmpty())
            out.append(Block::bullets(items));
        items.clear();
    }
    void emitRows()
    {
        if (!rows.isEmpty())
            out.append(Block::table(rows));
        rows.clear();
    }
    // line() keeps at most one of the three groups filled, so the order of these calls does not
    // affect the order of the blocks.
    void flush()
    {
        emitPara();
        emitItems();
        emitRows();
    }

    void line(const QString& raw)
    {
        const QString t = trimmed(raw);
        if (t.startsWith(QLatin1String("```"))) {
            if (codeLines) {
                out.append(Block::code(codeLines->join(u'\n')));
                codeLines.reset();
            } else {
                flush();
                codeLines.emplace();
            }
            return;
        }
        // Comes before the other tests, so a blank line, "#" or "|" inside a fence stays code.
        if (codeLines) {
            codeLines->append(raw);
            return;
        }
        if (t.isEmpty()) {
            flush();
            return;
        }
        // No space is needed after the "#", and the level has no upper limit here: "#a" is level
        // 1.
        if (t.startsWith(u'#')) {
            flush();
            qsizetype level = 0;
            while (level < t.size() && t[level] == u'#')
                ++level;
            out.append(Block::heading(int(level), trimmed(t.mid(level))));
            return;
        }
        if (t.startsWith(u'|')) {
            emitPara();
            emitItems();
            const QStringList cells = cellsOf(t);
            if (!isAlignmentRow(cells))
                rows.append(cells);
            return;
        }
        if (auto item = bullet(t)) {
            emitPara();
            emitRows();
            items.append(*item);
            return;
        }
        if (!items.isEmpty() || !rows.isEmpty())
            flush();
        para.append(t);
    }

    void finish()
    {
        if (codeLines) {
            out.append(Block::code(codeLines->join(u'\n')));
            codeLines.reset();
        }
        flush();
    }
};
} // namespace

QString trimmed(const QString& line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && isBlank(line[from]))
        ++from;
    while (to > from && isBlank(line[to - 1]))
        --to;
    return line.mid(from, to - from);
}

std::optional<QString> bullet(const QString& line)
{
    for (const char* marker : {"- ", "* ", "+ "})
        if (line.startsWith(QLatin1String(marker)))
            return line.mid(2);
    // "12. a" has its dot at 2, "12" is numeric and the text starts at 4. "12." alone or "1.5 a"
    // is no item.
    const qsizetype dot = line.indexOf(u'.');
    if (dot <= 0 || dot + 1 >= line.size() || line[dot + 1] != u' ')
        return std::nullopt;
    if (!allNumeric(line.left(dot)))
        return std::nullopt;
    return line.mid(dot + 2);
}

QList<Block> blocks(const QString& text)
{
    BlockParser p;
    for (const QString& line : splitLines(text))
        p.line(line);
    p.finish();
    return p.out;
}

} // namespace Markdown
