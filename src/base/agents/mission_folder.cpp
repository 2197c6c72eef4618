#include "base/agents/mission_folder.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

bool isWord(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// File systems take names of up to 255 bytes; the numbered suffix needs room too.
constexpr qsizetype kMaxFolderBytes = 200;

QString capped(const QString& name)
{
    if (name.toUtf8().size() <= kMaxFolderBytes)
        return name;
    QString out;
    qsizetype bytes = 0;
    for (const char32_t c : name.toUcs4()) {
        const QString piece = QString::fromUcs4(&c, 1);
        const qsizetype n = piece.toUtf8().size();
        if (bytes + n > kMaxFolderBytes)
            break;
        out += piece;
        bytes += n;
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

// A folder a new mission may take: nothing there (not even a dangling link), or an empty
// folder (what a save that failed to write its mission leaves).
bool freeFor(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    return S_ISDIR(st.st_mode)
           && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

namespace MissionFolder {

QString slug(const QString& title)
{
    QStringList pieces;
    QString piece;
    for (const char32_t c : title.toLower().toUcs4()) {
        if (isWord(c)) {
            piece += QString::fromUcs4(&c, 1);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return QStringLiteral("mission-") + pieces.join(u'-');
}

QString freeFolder(const QString& home, const QString& title)
{
    QString base = slug(title);
    // A title of punctuation alone has no words to name its folder by.
    if (base == QLatin1String("mission-"))
        base = QStringLiteral("mission-untitled");
    base = capped(base);
    QString name = base;
    for (int n = 2; !freeFor(home + u'/' + name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

} // namespace MissionFolder
