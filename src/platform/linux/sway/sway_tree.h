#pragma once
// Other apps' windows on sway, as sway itself tells them over its IPC socket ($SWAYSOCK): the
// layout tree (GET_TREE) gives each window's process, title, place on the screen and whether
// it has the focus. Wayland gives no client the place of another's window, and sway keeps it in
// that tree, which any of the user's programs may read (swaymsg does).
//
// Each reading is bounded (a socket that does not answer soon tells nothing) and kept a tenth of
// a second, as the guide and the dock ask in bursts. Only Wayland clients are given: an X
// client's windows are placed on the X server already.
#include "platform/linux/kwin/kwin_frames.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

namespace platform::lnx {

class SwayTree {
public:
    static constexpr int answerMs = 300; // sway's answer to one question
    static constexpr qint64 freshMs = 100;

    explicit SwayTree(QString socketPath);

    // The Wayland windows of `pid`; none when sway does not answer.
    std::optional<QList<KwinWindow>> waylandWindowsOf(qint64 pid);
    // The process whose window has the focus, an X client's too; none when sway does not answer
    // or no window has it.
    std::optional<qint64> focusedPid();

    // The Wayland windows in sway's answer to GET_TREE (exposed for the tests of hostile input);
    // none when it is no tree.
    static std::optional<QList<KwinWindow>> parse(const QByteArray& json, qint64* focused = nullptr);

private:
    std::optional<QByteArray> ask(quint32 type) const;
    // Reads the tree again once the last reading is old; under lock_.
    void refresh();

    const QString socket_;
    QMutex lock_;
    qint64 readAtMs_ = -1;
    std::optional<QList<KwinWindow>> last_;
    qint64 lastFocused_ = 0;
};

} // namespace platform::lnx
