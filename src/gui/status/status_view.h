#pragma once
// The live status card: a note-coloured card that shows what the followed Claude Code session
// is doing now, its task list or this turn's steps. It draws only what the model publishes;
// its one control, the session menu at the top, asks the model to follow another session. The
// card keeps its light look in a dark appearance.
#include <QList>
#include <QWidget>

#include "base/status/status_session.h"

class FittedLabel;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class StatusModel;
class StatusRowView;

class StatusView : public QWidget {
public:
    explicit StatusView(StatusModel& model, QWidget* parent = nullptr);

    static constexpr int cardWidth = 300;
    // The card's background and its ink, at an opacity.
    static QColor paper();
    static QColor ink(double alpha = 1.0);

    // What a person sees, for the tests.
    QToolButton* picker() const { return picker_; }
    QMenu* menu() const { return menu_; }
    const FittedLabel* askLabel() const { return ask_; }
    const QLabel* columnLabel() const { return column_; }
    const QLabel* earlierLabel() const { return earlier_; }
    const QLabel* emptyLabel() const { return empty_; }
    const QLabel* footnoteLabel() const { return footnote_; }
    const QList<StatusRowView*>& rowViews() const { return rowViews_; }

private:
    void refresh();
    void fillMenu();

    StatusModel& model_;
    QToolButton* picker_;
    QMenu* menu_;
    QList<StatusSession> menuSessions_;
    FittedLabel* ask_;
    QLabel* column_;
    QLabel* earlier_;
    QLabel* empty_;
    QVBoxLayout* rows_;
    QList<StatusRowView*> rowViews_;
    QLabel* footnote_;
};
