#pragma once
// A session tile presses one item of the Claude app's menus. When the item is not pressed
// (no chat app set, Claude not running, its menus unreadable, no such item, greyed out) the tile
// beeps, shows its note instead of its label for two seconds and has the reason told in words.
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
    // What a press came to: under way, or not, with why in the user's words (empty: the tile's
    // own note says all there is).
    struct Outcome {
        bool pressed = false;
        QString why;
    };
    // Presses a Claude menu item by title.
    using Press = std::function<Outcome(const QString& title)>;

    SessionNote(foundation::Scheduler& scheduler, QObject* parent = nullptr);

    const std::optional<QString>& note() const { return note_; }
    // Presses the tile's item; a failure beeps, shows the note, tells why and clears the note
    // 2 s later. Each failure clears the note at its own time, whatever was pressed since.
    void press(const SessionTile& tile, const Press& run, const std::function<void()>& beep,
               const std::function<void(const QString&)>& tell = {});

    static constexpr qint64 noteMs = 2000;

signals:
    void changed();

private:
    foundation::Scheduler& scheduler_;
    std::optional<QString> note_;
};
