#pragma once
// The general pasteboard over the system clipboard. Our writes go to QClipboard as MIME data;
// a change that another client makes moves the count once (our own echoes do not) and its
// items are read when first asked for. Linux holds one item. GUI thread only.
#include "platform/pasteboard.h"

#include <QObject>
#include <atomic>

namespace platform::lnx {

class ClipboardPasteboard final : public QObject, public MemoryPasteboard {
    Q_OBJECT
public:
    // `shared`: whether other clients see the clipboard (an X11 session); without it the
    // pasteboard works within this process and says so once.
    explicit ClipboardPasteboard(bool shared);
    QList<PasteboardItem> items() const override;

protected:
    void changed() override;

private:
    void outsideChange();
    bool shared_;
    bool writing_ = false;
    mutable bool stale_ = false;
    std::atomic_flag told_;
};

} // namespace platform::lnx
