#pragma once
// The small markdown grammar of agent results and replies, read line by line in one pass into
// blocks: headings, paragraphs, bullet lists, tables and code blocks. Whatever lies outside
// the grammar (quotes, rules, nested or ")" lists, setext headings) is paragraph text, markers
// included. Inline styling inside the blocks is markdown_inline.h's.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Markdown {

struct Block {
    enum class Kind { heading, paragraph, bullets, table, code };
    Kind kind = Kind::paragraph;
    int level = 0;           // heading: the number of "#", at least 1
    QString text;            // heading, paragraph and code
    QStringList items;       // bullets
    QList<QStringList> rows; // table: each row its cells, the alignment row removed

    static Block heading(int level, QString text) { return {Kind::heading, level, std::move(text), {}, {}}; }
    static Block paragraph(QString text) { return {Kind::paragraph, 0, std::move(text), {}, {}}; }
    static Block bullets(QStringList items) { return {Kind::bullets, 0, {}, std::move(items), {}}; }
    static Block table(QList<QStringList> rows) { return {Kind::table, 0, {}, {}, std::move(rows)}; }
    static Block code(QString text) { return {Kind::code, 0, std::move(text), {}, {}}; }
    bool operator==(const Block&) const = default;
};

// The blocks of a markdown text. Lines break at every line-break character on its own (a CR
// LF pair leaves an empty line between its two lines); each line is tested trimmed of spaces
// (Unicode Zs) and tabs, and code lines are kept untrimmed.
QList<Block> blocks(const QString& text);

// The text of a list item ("- a", "* a", "+ a", "12. a"; the number is not kept), or none.
// The line is taken as already trimmed.
std::optional<QString> bullet(const QString& line);

// The line without spaces (Unicode Zs) and tabs at either end.
QString trimmed(const QString& line);

} // namespace Markdown
