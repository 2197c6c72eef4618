#pragma once
// Links through xdg-open (QDesktopServices), folders through the file manager's freedesktop
// interface, files to the freedesktop Trash. There is no Claude app on Linux: a "claude:" link
// opens only when some application registered that scheme. Whether one did is asked of
// xdg-mime once per scheme on the thread pool (it can take seconds), "claude" at once when
// the opener is made, and the answer kept for the process; until it is in, a "claude:" link is
// not opened.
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
    explicit LinuxOpener(std::function<bool(const QString& scheme)> hasHandler = {}, QThreadPool* pool = nullptr);

    bool open(const QUrl& url) override;
    bool openFile(const QString& path) override;
    void reveal(const QStringList& paths) override;
    Trashed trash(const QString& path) override;
    std::optional<bool> takes(const QString& scheme) override;

    // Whether `xdg-mime query default x-scheme-handler/<scheme>` names an application. Blocking.
    static bool schemeHasHandler(const QString& scheme);

private:
    // What the asks share with the pool's threads, which may outlive the opener.
    struct Answers {
        QMutex lock;
        QHash<QString, std::optional<bool>> byScheme; // asked; the answer once in
    };
    std::function<bool(const QString&)> hasHandler_;
    QThreadPool* pool_;
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    std::atomic_flag toldClaude_;
    std::atomic_flag toldPanes_;
};

} // namespace platform::lnx
