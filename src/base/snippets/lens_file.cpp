/*
 * Turns snippet files into summary and body, and back into bytes. read() fetches the bytes through
 * a size-limited reader, decodes them and gives the text to both parse() and crlf(); compose()
 * goes the other way and leaves the writing to its caller. Since parse() hands back LF text, the
 * line-end style travels separately and must be given to compose() again.
 */
#include "base/snippets/lens_file.h"

#include "base/foundation/stored_file.h"

#include <QFileInfo>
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
    QString lf = text;
    lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = lf.split(u'\n');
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
    // From "# a\n\nb\n" the lines are "# a", "", "b" and "": at is 2, the join gives "b\n" and the
    // chop leaves "b".
    parts.body = lines.mid(at).join(u'\n');
    if (parts.body.endsWith(u'\n'))
        parts.body.chop(1);
    return parts;
}

bool crlf(const QString& text)
{
    // No line break gives -1 and one at the very start gives 0; both count as LF, and the test
    // keeps at - 1 in range.
    const qsizetype at = text.indexOf(u'\n');
    return at > 0 && text[at - 1] == u'\r';
}

std::optional<QString> decode(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is stored in a QString, so hasError() means something
    // only after this line. Stateless makes a sequence cut off at the end an error too.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QByteArray compose(const QString& name, const QString& summary, const QString& body, bool crlf)
{
    qsizetype start = 0;
    while (start < body.size() && body[start] == u'\n')
        ++start;
    QString text = QStringLiteral("# ") + name + QStringLiteral("\n\n");
    if (!summary.isEmpty())
        text += QStringLiteral("> ") + summary + QStringLiteral("\n\n");
    text += QStringView(body).mid(start);
    text += u'\n';
    // Runs last, over the joined text. The body must hold LF only, since a CR LF in it would
    // become CR CR LF.
    if (crlf)
        text.replace(u'\n', QLatin1String("\r\n"));
    return text.toUtf8();
}

LensRead read(const QString& path)
{
    LensRead r;
    const std::optional<QByteArray> bytes = foundation::stored::whole(path, foundation::stored::keptTextLimit);
    if (!bytes) {
        const QFileInfo info(path);
        // No bytes can mean no file or a refusal; only the first keeps the default state, missing.
        if (!info.exists())
            return r;
        r.state = LensRead::State::unreadable;
        if (!info.isFile())
            r.problem = QStringLiteral("not a regular file");
        else if (info.size() > foundation::stored::keptTextLimit)
            r.problem = QStringLiteral("larger than %1 MiB").arg(foundation::stored::keptTextLimit >> 20);
        else {
            r.problem = QStringLiteral("not readable");
            foundation::stored::say(path, QStringLiteral("open"),
                                    QStringLiteral("stored file refused: %1 cannot be opened").arg(path));
        }
        return r;
    }
    const std::optional<QString> text = decode(*bytes);
    if (!text) {
        r.state = LensRead::State::unreadable;
        r.problem = QStringLiteral("not UTF-8 text");
        foundation::stored::say(path, QStringLiteral("utf-8"),
                                QStringLiteral("stored file refused: %1 is not UTF-8 text").arg(path));
        return r;
    }
    r.state = LensRead::State::read;
    r.parts = parse(*text);
    r.crlf = crlf(*text);
    return r;
}

} // namespace LensFile
