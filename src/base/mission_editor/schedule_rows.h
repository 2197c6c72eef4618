#pragma once
// Which schedule controls the mission editors show for a draft, and the entries of their
// pickers. The mission form's section and the quick edit share the entries; they differ only in
// where the start choice appears (the quick edit asks for it for tasks alone, as "When you
// press ▶" rather than "Now").
#include "base/mission_editor/mission_draft.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

struct ScheduleRows {
    bool start = false;     // the start choice
    bool startDate = false; // its date and time, for a later start
    bool repeat = false;    // the preset picker
    bool custom = false;    // every N units
    bool at = false;        // the time of day
    bool on = false;        // the weekday
    bool endRepeat = false; // whether the repeating ends
    bool endDate = false;   // and when

    bool operator==(const ScheduleRows&) const = default;

    // The mission form's section.
    static ScheduleRows form(const MissionDraft& draft);
    // The quick edit's schedule card.
    static ScheduleRows quick(const MissionDraft& draft);

    // "Runs" for a task, "Starts" for every other kind.
    static QString startLabel(const QString& kind);

    struct Entry {
        QString text;
        int tag = 0;
        bool operator==(const Entry&) const = default;
    };
    // Start now (tag 1) or later (tag 0); the quick edit words the first as the play button.
    static QList<Entry> starts(bool quick);
    // The presets' labels as they are, tagged with their index.
    static QList<Entry> presets();
    // The calendar's weekday names, Sunday first, tagged 1 to 7.
    static QList<Entry> weekdays(const QLocale& locale = QLocale());
    // "Never" (tag 0) and "On date" (tag 1).
    static QList<Entry> ends();

    // The locale the "At" picker draws its clock in: the user's own while "clock.style" is
    // absent or "system", else a 24-hour or a 12-hour one as the clock setting says.
    static QLocale timeLocale(const std::optional<QString>& style, bool uses24, const QLocale& current);
    // The same from the running app's settings.
    static QLocale timeLocale();
};
