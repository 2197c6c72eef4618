#pragma once
// The transient notice: a short message on screen for a few seconds that takes no focus and
// goes away by itself. At most one is showing; a newer notice replaces the older one at once.
// The board keeps that rule; the windowed application supplies the panel that draws it.
// Main thread only.
#include "base/foundation/clock.h"

#include <QString>
#include <functional>
#include <memory>

class NoticeBoard {
public:
    class Panel {
    public:
        virtual ~Panel() = default;
        virtual void close() = 0;
    };
    // Builds and shows the panel of one notice; none when it cannot be shown.
    using Maker = std::function<std::unique_ptr<Panel>(const QString& text)>;

    NoticeBoard(foundation::Scheduler& scheduler, Maker maker);
    ~NoticeBoard();
    NoticeBoard(const NoticeBoard&) = delete;
    NoticeBoard& operator=(const NoticeBoard&) = delete;

    // Shows `text` and closes it `seconds` later (zero or less: on the next turn).
    void show(const QString& text, double seconds);
    // Closes the notice showing now when it is this text; a newer one stays.
    void withdraw(const QString& text);
    bool showing() const { return bool(panel_); }
    Panel* panel() const { return panel_.get(); }

private:
    void closeCurrent();
    foundation::Scheduler& scheduler_;
    Maker maker_;
    std::unique_ptr<Panel> panel_;
    QString text_;
    foundation::TaskId timer_ = 0;
    quint64 serial_ = 0;
};

namespace Notice {
// Shows a notice on the process's board. Before the windowed application has installed its
// panels nothing is shown.
void show(const QString& text, double seconds);
void withdraw(const QString& text);
// The windowed application's panels.
void setMaker(NoticeBoard::Maker maker);
NoticeBoard& board();
} // namespace Notice
