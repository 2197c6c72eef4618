#pragma once
// The settings window's "Toolbox" pane: one switch for every tool of every agent, over a tool
// switches model the pane owns for as long as it is shown. Showing the pane loads the list.
#include "base/agents/toolbox_model.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

class ToolboxPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString introText = QStringLiteral(
        "Every tool your helpers can use, and what it touches. Switch one off and that helper can't use it, starting "
        "with its next message. Nothing here can send, post or buy for you: every tool listed only reads.");
    static inline const QString orgOffText = QStringLiteral("Turned off by your organization.");

    explicit ToolboxPane(ToolboxModel::Deps deps = {}, QWidget* parent = nullptr);

    // "N of M on": N the tools on and not turned off by the organisation, M all of them.
    static QString countText(const ToolboxAgent& agent);

    ToolboxModel& model() { return model_; }
    QProgressBar* spinner() const { return spinner_; }
    // The sections shown, one per agent.
    QList<QWidget*> sections() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    ToolboxModel model_;
    QProgressBar* spinner_;
    QVBoxLayout* sections_;
};
