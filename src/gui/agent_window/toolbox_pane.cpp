/*
 * Shows the model's agents as a stack of sections, each with a title, a count and one switch per
 * tool. Both of the model's signals lead to rebuild(), which discards the sections and makes new
 * ones, so widgets carry no state from one build to the next. A flipped switch is passed to the
 * model together with its agent and tool. Loading starts from the show event, not from the
 * constructor.
 */
#include "gui/agent_window/toolbox_pane.h"

#include "base/look/palette.h"
#include "gui/shell/look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QLabel* dimmed(const QString& text, QWidget* parent, bool caption = false)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    Look::tint(l, Palette::secondary());
    if (caption) {
        l->setFont(Look::font(l->font(), Look::Text::caption));
    }
    return l;
}

} // namespace

ToolboxPane::ToolboxPane(ToolboxModel::Deps deps, QWidget* parent) : QWidget(parent), model_(std::move(deps))
{
    auto* v = new QVBoxLayout(this);
    v->addWidget(dimmed(introText, this));
    spinner_ = new QProgressBar(this);
    // An empty range turns the bar into a busy indicator with no percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setMaximumSize(80, 8);
    v->addWidget(spinner_);
    // The sections have a layout of their own, so rebuild() can empty it without touching the
    // introduction, the spinner or the stretch.
    sections_ = new QVBoxLayout;
    v->addLayout(sections_);
    v->addStretch(1);
    connect(&model_, &ToolboxModel::agentsChanged, this, &ToolboxPane::rebuild);
    connect(&model_, &ToolboxModel::loadingChanged, this, &ToolboxPane::rebuild);
    rebuild();
}

QString ToolboxPane::countText(const ToolboxAgent& agent)
{
    // A tool that is on but turned off by the organisation does not count: three tools, all on,
    // one of them with orgOff, read "2 of 3 on".
    const auto on
        = std::count_if(agent.tools.begin(), agent.tools.end(), [](const ToolboxTool& t) { return t.on && !t.orgOff; });
    return QStringLiteral("%1 of %2 on").arg(on).arg(agent.tools.size());
}

QList<QWidget*> ToolboxPane::sections() const
{
    // Goes by the layout rather than by child widgets, so old sections that still await deletion
    // are left out.
    QList<QWidget*> out;
    for (int i = 0; i < sections_->count(); ++i)
        if (QWidget* w = sections_->itemAt(i)->widget())
            out.append(w);
    return out;
}

void ToolboxPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_.load();
}

void ToolboxPane::rebuild()
{
    // Only a load with nothing to show yet gets the spinner; a reload leaves the present list
    // standing without one.
    spinner_->setVisible(model_.loading() && model_.agents().isEmpty());
    // A switch's own signal may have brought us here: its section goes later.
    while (QLayoutItem* item = sections_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once, because the widget lives on until control returns to the event loop
            // and would otherwise show among the new sections.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item to the caller, and deleting it does not delete its widget.
        delete item;
    }
    for (const ToolboxAgent& agent : model_.agents()) {
        auto* section = new QWidget(this);
        section->setObjectName(QStringLiteral("toolbox:") + agent.name);
        auto* sv = new QVBoxLayout(section);
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(agent.shownTitle(), section);
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
        header->addWidget(title);
        header->addStretch(1);
        auto* count = dimmed(countText(agent), section);
        count->setObjectName(QStringLiteral("count"));
        count->setWordWrap(false);
        header->addWidget(count);
        sv->addLayout(header);
        for (const ToolboxTool& tool : agent.tools) {
            auto* row = new QWidget(section);
            row->setObjectName(QStringLiteral("tool:") + tool.id);
            auto* rh = new QHBoxLayout(row);
            rh->setContentsMargins(Look::Margin::none);
            auto* lines = new QVBoxLayout;
            lines->setSpacing(Look::Space::hair);
            lines->addWidget(new QLabel(tool.title, row));
            lines->addWidget(dimmed(tool.orgOff ? orgOffText : tool.touches, row, true));
            rh->addLayout(lines, 1);
            auto* toggle = new QCheckBox(row);
            // Set before the connection below, so building the pane never reports a switch to the
            // model.
            toggle->setChecked(tool.on && !tool.orgOff);
            toggle->setEnabled(!tool.orgOff);
            // The agent and the tool are captured as copies, since the references of the loop need
            // not outlive the model's present list.
            connect(toggle, &QCheckBox::toggled, this, [this, agent, tool](bool on) { model_.set(agent, tool, on); });
            rh->addWidget(toggle);
            sv->addWidget(row);
        }
        sections_->addWidget(section);
    }
}
