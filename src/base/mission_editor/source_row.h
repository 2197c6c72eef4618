#pragma once
// The agent editor's sources as typed rows, one per web page or search, subreddit, Hacker News
// search, tracking number and the calendar-and-inbox flag, and the rows of an agent's comma
// lists.
#include "base/mission_editor/mission_draft.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

struct SourceRow {
    enum class Kind { web, reddit, hn, track, mine };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::web;
    QString value; // empty for mine

    bool operator==(const SourceRow&) const = default;

    // Every kind, in the order of both kind menus.
    static const QList<Kind>& allKinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> fromRaw(const QString& rawValue);
    static QString label(Kind kind);
    static QString symbol(Kind kind);
    // The example shown in an empty field; empty for mine, which has no field.
    static QString example(Kind kind);
    // The kind button's tooltip.
    static QString kindHelp(Kind kind);

    // The rows of an agent's sources, each with a fresh id; none for an agent that reads nothing.
    static QList<SourceRow> rows(const MissionDraft::Satellite& sat);
    // A comma list split into its items: empty ones dropped, spaces and tabs trimmed, order and repeats kept.
    static QStringList items(const QString& text);
};
