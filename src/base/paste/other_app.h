#pragma once
// Which application other than this one was active last: the paste route's "app in front" when
// this application itself is in front, and where the Dock overlay gives the keyboard back.
// Main thread only.
#include "platform/workspace.h"

#include <QObject>
#include <optional>

namespace platform {
class WindowList;
}

class OtherApp : public QObject {
    Q_OBJECT
public:
    OtherApp(platform::Workspace& workspace, platform::WindowList& windows, QObject* parent = nullptr);

    // The process's, over the installed desktop, as src/app/wiring/paste_wiring.cpp makes it.
    static OtherApp& shared();

    // Takes the app in front (or, when that is this one, the owner of the topmost ordinary
    // window) and follows every activation from then on. Once is enough; later calls re-read.
    void start();
    // The last other app that became active; it may have quit since.
    const std::optional<platform::RunningApp>& last() const { return last_; }
    // The owner of the frontmost ordinary on-screen window, other than this process, among the
    // regular apps; none when no window qualifies.
    std::optional<platform::RunningApp> topWindowApp() const;

private:
    bool isSelf(const platform::RunningApp& app) const;
    platform::Workspace& workspace_;
    platform::WindowList& windows_;
    std::optional<platform::RunningApp> last_;
    bool following_ = false;
};
