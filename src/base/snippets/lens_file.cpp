#include "base/snippets/lens_file.h"

#include <QStringDecoder>
#include <QStringList>

namespace LensFile {

namespace {

// Blank as the file's readers see it: nothing but spaces and tabs.
bool blank(const QString& line)
{
    for (QChar c : line)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

} // namespace

LensParts parse(const QString& text)
{
    QStringList lines = text.split(u'\n');
    qsizetype at = 0;
    if (lines.first().startsWith(QLatin1String("# ")))
        ++at;
    while (at < lines.size() && blank(lines[at]))
        ++at;
    LensParts parts;
    if (at < lines.size() && lines[at].startsWith(QLatin1String("> "))) {
        parts.summary = lines[at].mid(2);
        ++at;
        while (at < lines.size() && blank(lines[at]))
            ++at;
    }
    parts.body = lines.mid(at).join(u'\n');
    if (parts.body.endsWith(u'\n'))
        parts.body.chop(1);
    return parts;
}

std::optional<QString> decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QByteArray compose(const QString& name, const QString& summary, const QString& body)
{
    qsizetype start = 0;
    while (start < body.size() && body[start] == u'\n')
        ++start;
    QString text = QStringLiteral("# ") + name + QStringLiteral("\n\n");
    if (!summary.isEmpty())
        text += QStringLiteral("> ") + summary + QStringLiteral("\n\n");
    text += QStringView(body).mid(start);
    text += u'\n';
    return text.toUtf8();
}

} // namespace LensFile
