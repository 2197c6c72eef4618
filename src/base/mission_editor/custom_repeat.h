#pragma once
// The rules of the every-N-minutes/hours/days control: its unit entries, singular or plural by
// the count, its caption, its tooltip and the stepper's range. The number field keeps what is
// typed, 0 and 500 included; the floors that matter are applied when the schedule is built.
#include <QList>
#include <QString>

struct CustomRepeat {
    struct Unit {
        QString tag;  // the customUnit it selects
        QString text; // what the picker shows for the count
        bool operator==(const Unit&) const = default;
    };

    static constexpr int stepperMin = 1;
    static constexpr int stepperMax = 365;

    int n = 2;
    QString unit = QStringLiteral("hours");
    bool labelled = true;

    // "minutes", "hours", "days" in that order; singular only for a count of exactly one.
    static QList<Unit> units(int n);
    QList<Unit> units() const { return units(n); }
    // "Every" when the control carries its own caption, else empty.
    QString caption() const;
    // The row's tooltip: the five-minute floor while the unit is minutes, else empty.
    static QString help(const QString& unit);
    QString help() const { return help(unit); }
    // The count after the stepper moves it by `by`: within its range, also from outside it.
    static int stepped(int n, int by);
};
