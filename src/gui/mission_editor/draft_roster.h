#pragma once
// Who works on the mission being drafted, as a strip of round chips: the lead of a team, one
// chip per agent and an add chip. A click opens the agent editor for the draft through the
// window state; the roster itself changes nothing.
#include <QAbstractButton>
#include <QList>
#include <QWidget>

class HubState;
class QHBoxLayout;

class DraftRoster : public QWidget {
    Q_OBJECT
public:
    // `notes`: a note line under each chip (the setting "roster.notes").
    DraftRoster(HubState& state, bool notes, QWidget* parent = nullptr);
    // Rebuilds the chips when what they show changed.
    void refresh();
    void setNotes(bool notes);

    // The lead chip (objectName "roster-lead"), the agents' ("roster-agent-<i>"), the add chip
    // ("roster-add"), left to right.
    QList<QAbstractButton*> chips() const { return chips_; }

private:
    HubState& state_;
    bool notes_;
    QHBoxLayout* strip_;
    QList<QAbstractButton*> chips_;
    QStringList shown_;
};
