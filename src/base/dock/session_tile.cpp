/*
 * Defines the sessions row's tiles and runs a press on one. press() hands the tile's menu title to
 * the caller's function; a failure sets the note, emits changed() and schedules its clearing,
 * which emits changed() again.
 */
#include "base/dock/session_tile.h"

#include "base/foundation/clock.h"

#include <QPointer>

QString SessionTile::tooltip() const { return menu + QStringLiteral(" in Claude (") + keys + u')'; }

const QList<SessionTile>& SessionTile::row()
{
    static const QList<SessionTile> tiles{
        {"magnifyingglass", "Search", QStringLiteral("Search\u2026"), QStringLiteral("\u21E7\u2318K"), std::nullopt,
         "Nothing to do"},
        {"plus.bubble", "New", "New Session", QStringLiteral("\u2318N"), Palette::green(), "Nothing to do"},
        {"macwindow.badge.plus", "Window", "New Session in New Window", "no shortcut in Claude", Palette::teal(),
         "Nothing to do"},
    };
    return tiles;
}

SessionNote::SessionNote(foundation::Scheduler& scheduler, QObject* parent) : QObject(parent), scheduler_(scheduler) {}

void SessionNote::press(const SessionTile& tile, const Press& run, const std::function<void()>& beep,
                        const std::function<void(const QString&)>& tell)
{
    // An empty `run` counts as a failure without a reason: the beep and the note follow, but
    // `tell` is not called.
    const Outcome outcome = run ? run(tile.menu) : Outcome{};
    if (outcome.pressed)
        return;
    if (beep)
        beep();
    if (tell && !outcome.why.isEmpty())
        tell(outcome.why);
    note_ = tile.idle;
    emit changed();
    // The guarded pointer lets the task outlive this object. After failures at 0 and 1.5 s, the
    // first task clears the note at 2 s and the second finds none at 3.5 s and emits nothing.
    scheduler_.after(noteMs, [guard = QPointer<SessionNote>(this)] {
        if (!guard || !guard->note_)
            return;
        guard->note_.reset();
        emit guard->changed();
    });
}
