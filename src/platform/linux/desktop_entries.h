#pragma once
// The desktop files installed for the user (XDG data folders' applications/), read for what
// names a running program by its desktop-file id when nothing launched it as one: the window
// class a file claims (StartupWMClass), the program its Exec line runs, and the name a person
// reads. A terminal-started mousepad is then "org.xfce.mousepad", as the user calls it.
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform::lnx {

class DesktopEntries {
public:
    struct Entry {
        QString id;         // "org.xfce.mousepad"
        QString name;       // "Mousepad"
        QString wmClass;    // StartupWMClass, as written
        QString program;    // the Exec line's program, resolved through PATH and links
        bool listed = true; // not NoDisplay: a part of the desktop (its shell, a portal) is not
    };

    // The entries of the data folders the environment names, read again at most every 10 s.
    static DesktopEntries& installed();
    // Reads the `applications` folders under `dataDirs`, the first one winning for an id.
    static QList<Entry> read(const QStringList& dataDirs);
    // One file's entry; none when it is no application or is hidden.
    static std::optional<Entry> parse(const QString& id, const QByteArray& text);

    std::optional<Entry> byId(const QString& id);
    // The id for a window: the class a file claims, else a file named for the class.
    std::optional<QString> idForClass(const QString& windowClass);
    // The id whose Exec program is this executable.
    std::optional<QString> idForProgram(const QString& executable);

private:
    void refresh();
    QMutex lock_;
    qint64 readMs_ = -1;
    QHash<QString, Entry> byId_;
    QHash<QString, QString> byClass_, byProgram_;
};

} // namespace platform::lnx
