#pragma once
// One permission row of the Welcome window, as its view draws it.
#include <QString>
#include <optional>

struct WelcomeRow {
    enum class Kind { accessibility, microphone, screen };
    Kind kind = Kind::accessibility;
    QString title;
    QString why;
    std::optional<QString> hint; // advice shown under `why`; none once the row is done
    QString button;              // asks for the permission; shown only while the row is not done
    bool optional = false;       // not needed for "Done"
    bool done = false;           // the permission is granted
    bool reopenLink = false;     // "Turned on? Reopen" under the button

    // "checkmark.circle.fill" when done, else "circle.dashed" for an optional row, "circle".
    QString symbol() const;
    bool operator==(const WelcomeRow&) const = default;
};
