#pragma once
// One report in a mission's run list: a collapsible card with the report's subject, kind, author
// and snippet, opened to the report text with its team batch, rating and forwarding.
#include "base/agents/run.h"
#include "gui/agent_window/page_view.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class ReportView : public QWidget {
    Q_OBJECT
public:
    // What the run list hands a card.
    struct Fields {
        Run run;
        bool open = false;                                  // the card's open state, owned by the run list
        std::function<void(bool)> setOpen;                  // the user opened or closed the card
        std::function<void(const QString&)> rate;           // the rating action
        QList<Run> members;                                 // the batch's other runs; empty for a lone run
        QString author;                                     // who wrote the report
        std::optional<QColor> authorColor;                  // none: the author's own palette colour
        std::function<QColor(const QString&)> memberColor;  // none: every member gets the member colour
        QString mission;                                    // the mission's shown title
        std::function<void(const QString&)> reply;          // sends a reply about this report
    };
    ReportView(Fields fields, const PageContext& context, QWidget* parent = nullptr);
    // The same report as re-read by the store; redraws only what changed.
    void update(Fields fields);
    const Fields& fields() const { return fields_; }
private:
    Fields fields_;
    PageContext context_;
};
