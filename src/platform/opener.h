#pragma once
// Handing things to the desktop: links and files to their applications, folders shown in the
// file manager, files to the Trash. Opening answers at once; the application starts on its own.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace platform {

struct Trashed {
    bool ok = false;
    QString pathInTrash; // where it went, when the platform says
    QString error;       // why not, when not ok
    bool operator==(const Trashed&) const = default;
};

class Opener {
public:
    virtual ~Opener() = default;
    // False when nothing on the desktop takes the link.
    virtual bool open(const QUrl& url) = 0;
    virtual bool openFile(const QString& path) = 0;
    // Shows the items selected in the file manager (their folder when it cannot select).
    virtual void reveal(const QStringList& paths) = 0;
    virtual Trashed trash(const QString& path) = 0;
    // Whether an application takes links of `scheme` ("claude": whether the Claude app is
    // there); none while the desktop has not answered yet. Never waits: the desktop is asked
    // once, off the GUI thread, and its answer kept.
    virtual std::optional<bool> takes(const QString& scheme)
    {
        Q_UNUSED(scheme);
        return true;
    }
    // Whether the application that takes mailto: links attaches the file that a link's
    // "attach" item names (most ignore it, some on purpose); none while the desktop has not
    // said yet. Never waits, as takes() does not.
    virtual std::optional<bool> mailAttaches() { return false; }
};

} // namespace platform
