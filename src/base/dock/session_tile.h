#pragma once
// A session tile presses one item of the Claude app's menus. When the item is not pressed
// (Claude not running, its menus unreadable, no such item, greyed out) the tile beeps and shows
// its note instead of its label for two seconds.
#include "base/look/palette.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace foundation {
class Scheduler;
}

struct SessionTile {
    QString icon;
    QString label;
    QString menu; // the exact title of the Claude menu item
    QString keys; // its shortcut as the user sees it
    std::optional<Palette::Tone> tint;
    QString idle; // the note after a failed press
    bool operator==(const SessionTile&) const = default;

    // "<menu> in Claude (<keys>)".
    QString tooltip() const;
    // The sessions row, left to right: Search, New, Window.
    static const QList<SessionTile>& row();
};

// One tile's note: absent, or shown for two seconds after a failed press.
class SessionNote : public QObject {
    Q_OBJECT
public:
    // Presses a Claude menu item by title: true when the press is under way.
    using Press = std::function<bool(const QString& title)>;

    SessionNote(foundation::Scheduler& scheduler, QObject* parent = nullptr);

    const std::optional<QString>& note() const { return note_; }
    // Presses the tile's item; a failure beeps, shows the note and clears it 2 s later. Each
    // failure clears the note at its own time, whatever was pressed since.
    void press(const SessionTile& tile, const Press& run, const std::function<void()>& beep);

    static constexpr qint64 noteMs = 2000;

signals:
    void changed();

private:
    foundation::Scheduler& scheduler_;
    std::optional<QString> note_;
};
