#pragma once
// Links through xdg-open (QDesktopServices), folders through the file manager's freedesktop
// interface, files to the freedesktop Trash (QFile::moveToTrash, its result checked: a file it
// put in no Trash folder is moved back and into the home Trash by hand, home_trash.h). There is no Claude app on Linux: a "claude:" link
// opens only when some application registered that scheme. Whether one did is asked of
// xdg-mime once per scheme on the thread pool (it can take seconds), "claude" at once when
// the opener is made, and the answer kept for the process; until it is in, a "claude:" link is
// not opened. The application that takes mailto: links is asked the same way, once, when the
// opener is made: a few mail programs attach the file a link's "attach" item names.
#include "platform/opener.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace platform::lnx {

class LinuxOpener final : public Opener {
public:
    // `hasHandler` tells whether an application takes a URL scheme (by default xdg-mime is
    // asked), run on `pool` (the global pool when null).
    // `mailHandler` names the desktop file of the application that takes mailto: links
    // (by default xdg-mime is asked), run on the same pool.
    explicit LinuxOpener(std::function<bool(const QString& scheme)> hasHandler = {}, QThreadPool* pool = nullptr,
                         std::function<QString()> mailHandler = {});

    bool open(const QUrl& url) override;
    bool openFile(const QString& path) override;
    void reveal(const QStringList& paths) override;
    Trashed trash(const QString& path) override;
    std::optional<bool> takes(const QString& scheme) override;
    std::optional<bool> mailAttaches() override;

    // Whether `xdg-mime query default x-scheme-handler/<scheme>` names an application. Blocking.
    static bool schemeHasHandler(const QString& scheme);
    // `xdg-mime query default x-scheme-handler/<scheme>`: the desktop file's name, empty for
    // none. Blocking.
    static QString defaultHandler(const QString& scheme);
    // Whether the mail program of a desktop file ("org.gnome.Evolution.desktop") attaches the
    // file a mailto: link's "attach" item names: Evolution, KMail and Claws Mail do;
    // Thunderbird, Geary and the rest leave it out.
    static bool attachesFromLinks(const QString& desktopFile);

private:
    // What the asks share with the pool's threads, which may outlive the opener.
    struct Answers {
        QMutex lock;
        QHash<QString, std::optional<bool>> byScheme; // asked; the answer once in
        std::optional<bool> mailAttaches;             // none until the mail program is known
    };
    std::function<bool(const QString&)> hasHandler_;
    QThreadPool* pool_;
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    std::atomic_flag toldClaude_;
    std::atomic_flag toldMail_;
    std::atomic_flag toldPanes_;
};

} // namespace platform::lnx
