#include "platform/words.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <iterator>
#include <utility>

namespace platform::Words {

namespace {

// Longest first: a row must not be cut by a shorter one inside it.
const Row rows[] = {
    // The voice agent's hold-to-talk keys (fn is the Menu key, see docs/platform.md).
    {"the icon in the macOS Dock and the menu bar open the dock", "the tray icon and its menu open the dock"},
    {"Control + Option + Command", "Super + Alt + Ctrl"},
    {"Right Command (⌘) alone", "Right Ctrl alone"},
    {"Run the commands in Terminal", "Run the commands in a terminal"},
    {"Fn (Globe) alone", "Menu alone"},
    {"Show in Finder", "Show in File Manager"},
    {"Match the Mac", "Match the system"},
    {"on your iPhone", "on your phone"},
    {"the version, macOS and", "the version, the system and"},
    {"Pair your iPhone", "Pair your phone"},
    // The secret store is the desktop's keyring (the Secret Service).
    {"Save to Keychain", "Save to the keyring"},
    {"your Keychain", "your keyring"},
    {"never leaves the Mac", "never leaves this computer"},
    {"on this Mac", "on this computer"},
    {"this Mac's", "this computer's"},
    {"On this Mac", "On this computer"},
    {"on the Mac", "on this computer"},
    {"this Mac", "this computer"},
    {"This Mac", "This computer"},
    {"Your Mac", "Your computer"},
    {"in Finder", "in the file manager"},
    {"in Terminal", "in a terminal"},
    {"in the Dock", "in the panel"},
    {"Fn + Control", "Menu + Super"},
    {"Fn + Option", "Menu + Alt"},
    {"the Dock", "the panel"},
    {"Finder", "the file manager"},
    {"Terminal", "a terminal"},
};

// ⌘ is Ctrl and ⌃ is Super here, as the app's shortcuts read them.
QString keys(const QString& glyphs)
{
    QStringList names;
    if (glyphs.contains(u'⌘'))
        names << QStringLiteral("Ctrl");
    if (glyphs.contains(u'⌥'))
        names << QStringLiteral("Alt");
    if (glyphs.contains(u'⇧'))
        names << QStringLiteral("Shift");
    if (glyphs.contains(u'⌃'))
        names << QStringLiteral("Super");
    return names.join(u'+');
}

} // namespace

const Row* table(int* count)
{
    if (count)
        *count = int(std::size(rows));
    return rows;
}

QString shown(const QString& text)
{
    // A text that is only a channel's or a place's name.
    if (text == QLatin1String("Mac"))
        return QStringLiteral("This computer");
    // Whole words only: "Finderella" is not Finder.
    static const QList<std::pair<QRegularExpression, QString>> phrases = [] {
        QList<std::pair<QRegularExpression, QString>> list;
        for (const Row& r : rows)
            list.append(
                {QRegularExpression(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(QString::fromUtf8(r.mac))
                                    + QStringLiteral("(?!\\w)")),
                 QString::fromUtf8(r.here)});
        return list;
    }();
    QString out = text;
    for (const auto& [word, here] : phrases)
        out.replace(word, here);
    // The key after the glyphs, if any: a closing bracket or quote ends the run instead ("hold ⌃⌥)").
    static const QRegularExpression glyphs(QStringLiteral("([⌃⌥⇧⌘]+)([^\\s)\\]}\"”’]?)"));
    QString result;
    qsizetype from = 0;
    for (auto it = glyphs.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += out.mid(from, m.capturedStart() - from);
        QString key = m.captured(2);
        qsizetype end = m.capturedEnd();
        // A comma or full stop with more words after it ends the sentence's clause, not a key
        // ("draw with ⌃⌥, on the screen"); at the end of a text it is the key ("⌥⌘,").
        if (key.size() == 1 && QStringLiteral(",.;:!?").contains(key) && end < out.size() && out[end].isSpace()) {
            key.clear();
            end = m.capturedStart(2);
        }
        result += key.isEmpty() ? keys(m.captured(1)) : keys(m.captured(1)) + u'+' + key;
        from = end;
    }
    result += out.mid(from);
    return result;
}

} // namespace platform::Words
