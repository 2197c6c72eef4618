/*
 * Keeps at most one notice panel on screen and closes it when its time is up. The board asks its
 * maker for a panel, owns it, and sets a scheduler timer that closes it; a newer notice, a
 * matching withdraw or the destructor closes it sooner. The free functions at the end pass calls
 * to one board for the whole process, whose maker can be installed later.
 */
#include "base/shell/notice.h"

#include "base/foundation/main_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>

NoticeBoard::NoticeBoard(foundation::Scheduler& scheduler, Maker maker)
    : scheduler_(scheduler), maker_(std::move(maker))
{
}

NoticeBoard::~NoticeBoard() { closeCurrent(); }

void NoticeBoard::closeCurrent()
{
    if (timer_)
        scheduler_.cancel(timer_);
    timer_ = 0;
    // Emptying the member first means showing() is already false while the panel's close() runs.
    if (auto panel = std::move(panel_))
        panel->close();
}

void NoticeBoard::show(const QString& text, double seconds)
{
    foundation::assertMainThread();
    closeCurrent();
    if (!maker_)
        return;
    panel_ = maker_(text);
    if (!panel_)
        return;
    text_ = text;
    const quint64 serial = ++serial_;
    // 1.5 seconds becomes 1500 ms; zero, negative, infinite or NaN input becomes 0.
    const qint64 ms = std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds * 1000)) : 0;
    timer_ = scheduler_.after(ms, [this, serial] {
        // Only the notice this timer was made for; a newer one has its own.
        if (serial != serial_)
            return;
        timer_ = 0;
        if (auto panel = std::move(panel_))
            panel->close();
    });
}

void NoticeBoard::withdraw(const QString& text)
{
    foundation::assertMainThread();
    if (panel_ && text_ == text)
        closeCurrent();
}

namespace Notice {

namespace {
NoticeBoard::Maker& maker()
{
    static NoticeBoard::Maker m;
    return m;
}
} // namespace

NoticeBoard& board()
{
    // Never destroyed: a panel must not outlive the application object in a static destructor.
    static NoticeBoard* b = new NoticeBoard(
        foundation::Scheduler::main(),
        [](const QString& text) -> std::unique_ptr<NoticeBoard::Panel> { return maker() ? maker()(text) : nullptr; });
    return *b;
}

void setMaker(NoticeBoard::Maker m) { maker() = std::move(m); }

void show(const QString& text, double seconds) { board().show(text, seconds); }

void withdraw(const QString& text) { board().withdraw(text); }

} // namespace Notice
