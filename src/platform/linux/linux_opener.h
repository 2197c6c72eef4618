#pragma once
// Links through xdg-open (QDesktopServices), folders through the file manager's freedesktop
// interface, files to the freedesktop Trash. There is no Claude app on Linux: a "claude:" link
// opens only when some application registered that scheme.
#include "platform/opener.h"

#include <atomic>
#include <functional>

namespace platform::lnx {

class LinuxOpener final : public Opener {
public:
    // `hasHandler` tells whether an application takes a URL scheme; by default xdg-mime is asked.
    explicit LinuxOpener(std::function<bool(const QString& scheme)> hasHandler = {});

    bool open(const QUrl& url) override;
    bool openFile(const QString& path) override;
    void reveal(const QStringList& paths) override;
    Trashed trash(const QString& path) override;

    // Whether `xdg-mime query default x-scheme-handler/<scheme>` names an application.
    static bool schemeHasHandler(const QString& scheme);

private:
    std::function<bool(const QString&)> hasHandler_;
    std::atomic_flag toldClaude_;
    std::atomic_flag toldPanes_;
};

} // namespace platform::lnx
