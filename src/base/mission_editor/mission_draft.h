#pragma once
// A mission as the editors hold it while the user shapes it: flat texts (comma-separated
// source lists, one tags text), a schedule chosen by preset index plus a few custom fields, and
// the fill-in blanks of a template or a drafted goal. It converts both ways: from an agent's
// stored mission for editing, and back into the Mission that is saved.
//
// Free text stays as typed here; it is cleaned only when the mission is built. The draft is a
// plain value: nothing in it refers to files or the store.
#include "base/agents/mission.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QUuid>
#include <functional>
#include <optional>
#include <utility>

struct Agent;

struct MissionDraft {
    // The moment and calendar the defaults and the schedule read-back are taken from.
    struct Context {
        QDateTime now;
        QTimeZone zone;
        // The present moment in the system time zone.
        static Context current();
    };

    // One agent of the mission as the editors show it.
    struct Satellite {
        QUuid id = QUuid::createUuid(); // list identity only, never stored
        QString name;
        QString reddit; // comma-separated, with or without "r/"
        QString hn;
        QString web;   // comma-separated addresses or search texts
        QString track; // comma-separated parcel numbers
        bool mine = false;
        QString model;
        QString effort;

        Satellite() = default;
        // The editable form of a stored team agent.
        explicit Satellite(const Mission::Satellite& stored);

        // The comma texts parsed, without blank substitution.
        Mission::Sources sources() const;

        bool operator==(const Satellite&) const = default;
        // Equal apart from the list identity.
        bool sameAs(const Satellite& other) const;
    };

    // One fill-in field; "{key}" in the texts stands for its value.
    struct Blank {
        QString key;
        QString label;
        QString prompt;
        QString value;

        QString placeholder() const { return u'{' + key + u'}'; }
        bool operator==(const Blank&) const = default;
    };

    // The schedule fields as they stood right after a stored schedule was read back; the
    // stored schedule is kept as long as the user leaves them so (see builtSchedule()).
    struct ScheduleChoice {
        bool task = false;
        int schedule = 0;
        int customN = 0;
        QString customUnit;
        QString time; // "HH:mm"
        int weekday = 0;
        bool startNow = true;
        QDateTime startAt;
        bool ends = false;
        QDateTime endAt;

        bool operator==(const ScheduleChoice&) const = default;
    };

    std::optional<QString> name;
    QString title;
    QString brief;
    QString kind = QStringLiteral("orbit");
    QString until;
    QList<Satellite> satellites;
    QString leadModel;
    QString leadEffort;
    QString tags;
    int schedule = 0;
    std::optional<QString> templateId; // the built-in template the draft began as
    QList<Blank> blanks;
    QString role;
    QString circle;
    QString objective;
    QSet<QString> plugins;
    int customN = 2;
    QString customUnit = QStringLiteral("hours");
    QDateTime time;
    int weekday = 2; // 1 = Sunday ... 7 = Saturday
    bool startNow = true;
    QDateTime startAt;
    bool ends = false;
    QDateTime endAt;

    // What was read from the stored mission's schedule; none for a new draft.
    std::optional<Mission::Schedule> storedSchedule;
    std::optional<ScheduleChoice> storedChoice;

    // The empty draft of a new mission, its dates taken from now.
    MissionDraft();
    // What the new-mission form starts from: those defaults with the repeat a routine starts
    // with (every day at 08:00), so the kind it shows and its repeat agree.
    static MissionDraft newMission();
    static MissionDraft newMission(const Context& context);
    // Whether the user has put anything of their own into the draft: a text, a blank's value,
    // a template, an agent's sources or a second agent. Dates and presets do not count.
    bool hasUserText() const;
    explicit MissionDraft(const Context& context);
    // The draft of an agent's stored mission; the defaults when it has none.
    explicit MissionDraft(const Agent& agent);
    MissionDraft(const Agent& agent, const Context& context);

    // The record that is saved.
    Mission mission() const;
    // Whether some blank is still empty (spaces and tabs count as empty).
    bool missingBlanks() const;
    // The text with every placeholder replaced by its blank's value (spaces and tabs trimmed),
    // one blank after another.
    QString substituted(QString text) const;

    // ---- schedule (mission_draft_schedule.cpp; the picker's rows are SchedulePresets) ----
    // The schedule the draft's fields describe.
    std::optional<Mission::Schedule> builtSchedule() const;
    // A moment's time of day, "HH:mm" ("08:00" for an invalid moment).
    static QString hhmm(const QDateTime& date);
    // The schedule fields as they stand now.
    ScheduleChoice scheduleChoice() const;
    // Fills the schedule fields from a stored schedule (part of reading an agent's mission).
    void readSchedule(const Mission::Schedule& stored, const Context& context);

    bool operator==(const MissionDraft&) const = default;

private:
    void setDefaults(const Context& context);
    void read(const Agent& agent, const Context& context);
    Mission::Satellite storedSatellite(const Satellite& s, qsizetype position) const;
};
