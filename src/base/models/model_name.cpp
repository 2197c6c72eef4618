/*
 * Turns a model id into a display name, a family word and version numbers by cutting it at its
 * hyphens. The pretty function and the helper behind version and family cut an id the same way, so
 * the name shown and the numbers sorted on come from the same pieces, and versionPiece decides for
 * both which later pieces count. Building on pretty, distinct needs the whole list at once, since
 * a clash shows only after the names are counted.
 */
#include "base/models/model_name.h"

#include <QStringList>

namespace {
// At most two characters that read as a whole decimal number, a "+" allowed in front.
bool versionPiece(const QString& piece)
{
    // The "+" counts towards the two: "+4" passes and "+45" does not. A date such as 20251001
    // stops here.
    if (piece.size() > 2)
        return false;
    const QString digits = piece.startsWith(QLatin1Char('+')) ? piece.mid(1) : piece;
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}
} // namespace

QString ModelName::pretty(const QString& id)
{
    QString rest = id;
    rest.remove(QStringLiteral("claude-"));
    const QStringList parts = rest.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return id;
    const QString& word = parts.first();
    // The first character as a whole code point: its upper case may be longer than it.
    const qsizetype firstLen = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
    QString family = word.left(firstLen).toUpper() + word.mid(firstLen);
    QStringList version;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (versionPiece(parts.at(i)))
            version << parts.at(i);
    }
    return version.isEmpty() ? family : family + QLatin1Char(' ') + version.join(QLatin1Char('.'));
}

QHash<QString, QString> ModelName::distinct(const QStringList& ids)
{
    QHash<QString, int> uses;
    for (const QString& id : ids)
        ++uses[pretty(id)];
    QHash<QString, QString> out;
    for (const QString& id : ids) {
        const QString name = pretty(id);
        // An id that already is its own pretty name stays plain: of "Opus" and "claude-opus", only
        // the second gets brackets.
        out.insert(id, uses.value(name) > 1 && name != id ? name + QStringLiteral(" (") + id + u')' : name);
    }
    return out;
}

namespace {
QStringList modelParts(const QString& id)
{
    QString rest = id;
    rest.remove(QStringLiteral("claude-"));
    return rest.split(QLatin1Char('-'), Qt::SkipEmptyParts);
}
} // namespace

QList<int> ModelName::version(const QString& id)
{
    const QStringList parts = modelParts(id);
    QList<int> out;
    if (parts.size() < 2)
        return out;
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (versionPiece(parts.at(i)))
            out.append(parts.at(i).toInt());
    return out;
}

QString ModelName::family(const QString& id)
{
    const QStringList parts = modelParts(id);
    return parts.isEmpty() ? id : parts.first();
}
