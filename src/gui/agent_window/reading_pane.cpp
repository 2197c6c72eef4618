#include "gui/agent_window/reading_pane.h"

#include "base/agent_window/shelf_model.h"
#include "base/agents/agent_store.h"
#include "base/look/palette.h"
#include "gui/agent_window/mission_chat_view.h"
#include "gui/agent_window/mission_header_view.h"
#include "gui/agent_window/run_list_view.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/conversation/channel_pane.h"
#include "gui/conversation/chat_pane.h"
#include "gui/conversation/reports_pane.h"
#include "gui/mission_editor/mission_form.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>

using Look::divider;

// ---------------------------------------------------------------------------------------------

MissionFrame::MissionFrame(const Agent& agent, const PageContext& context, QWidget* parent)
    : PageView(context, parent), agent_(agent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);

    header_ = new MissionHeaderView(agent, context_, this);
    v->addWidget(header_);
    v->addWidget(divider(this));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split_ = split;
    auto* runs = new QScrollArea(split);
    runs->setWidgetResizable(true);
    runs->setFrameShape(QFrame::NoFrame);
    // The reports and the side chat share the page: at the window's least width both fit.
    runs->setMinimumWidth(runsLeastWidth);
    // In the scroll area before it has cards: the area sizes what it is given at once, and the
    // cards are then laid out once, at the pane's width, on the next layout pass.
    runs_ = new RunListView(agent, context_, runs, RunListView::Listing::later);
    runs->setWidget(runs_);
    // In the splitter before it has cards too: adding a widget has the splitter ask its whole
    // size, which for a list of cards is every label's text laid out before any width is known.
    split->addWidget(runs);
    split->setStretchFactor(0, 1);
    runs_->refresh(agent_);
    v->addWidget(split, 1);

    banner_ = new QFrame(this);
    static_cast<QFrame*>(banner_)->setFrameShape(QFrame::StyledPanel);
    Look::ground(banner_, Palette::card());
    auto* bh = new QHBoxLayout(banner_);
    bh->setContentsMargins(14, 10, 14, 10);
    bh->addWidget(secondaryLabel(QStringLiteral("This mission is archived. Unarchive it to run it again."), banner_),
                  1);
    auto* unarchive = new QPushButton(QStringLiteral("Unarchive"), banner_);
    unarchive->setObjectName(QStringLiteral("unarchive"));
    connect(unarchive, &QPushButton::clicked, this, [this] { context_.store.unarchive(agent_); });
    bh->addWidget(unarchive);
    v->addWidget(banner_);
    // The header and the run list drew this agent as they were made.
    syncChat(false);
    banner_->setVisible(QFileInfo::exists(agent_.dir + QStringLiteral("/archived")));
}

void MissionFrame::syncChat(bool refresh)
{
    const bool open = context_.state.missionChatOpen();
    if (!chat_) {
        // Made the first time it opens: most visits never show it, and its composer's text
        // layout is a good part of what a frame cost to make. What was typed in it is kept by
        // the window's state, not by the view.
        if (!open)
            return;
        chat_ = new MissionChatView(agent_, context_, split_);
        chat_->setMinimumWidth(chatLeastWidth);
        split_->addWidget(chat_);
        split_->setSizes({600, 360});
        return;
    }
    chat_->setVisible(open);
    if (refresh)
        chat_->refresh(agent_);
}

void MissionFrame::refresh(const ReadingPage& page, const ReadingInput& input)
{
    Q_UNUSED(page)
    Q_UNUSED(input)
    refresh();
}

void MissionFrame::refresh()
{
    if (const auto a = context_.store.agentNamed(agent_.name))
        agent_ = *a;
    header_->refresh(agent_);
    runs_->refresh(agent_);
    syncChat(true);
    banner_->setVisible(QFileInfo::exists(agent_.dir + QStringLiteral("/archived")));
}

// ---------------------------------------------------------------------------------------------

ShelfPane::ShelfPane(const PageContext& context, QWidget* parent) : PageView(context, parent), store_(context.store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    rows_ = new QVBoxLayout(inner);
    rows_->setContentsMargins(20, 16, 20, 16);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    refresh();
}

void ShelfPane::refresh(const ReadingPage& page, const ReadingInput& input)
{
    Q_UNUSED(page)
    Q_UNUSED(input)
    refresh();
}

void ShelfPane::refresh()
{
    const QList<AgentStore::Shelved> now = ShelfModel::order(store_.shelved(store_.shelf()));
    if (built_ && now == shown_)
        return;
    built_ = true;
    shown_ = now;
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* host = rows_->parentWidget();
    auto* heading = new QLabel(ShelfModel::heading, host);
    heading->setFont(Look::font(heading->font(), Look::Text::title3, QFont::Bold));
    rows_->addWidget(heading);
    if (shown_.isEmpty())
        rows_->addWidget(secondaryLabel(ShelfModel::emptyText, host));
    const QDateTime moment = QDateTime::currentDateTime();
    for (const AgentStore::Shelved& s : shown_) {
        auto* row = new QWidget(host);
        row->setObjectName(QStringLiteral("shelf:") + s.name);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(Look::Space::roomy);
        h->addWidget(new IconTile(s.icon, sidebarTone(ShelfModel::tone(s.kind), 0, row->palette()), 26, row));
        auto* col = new QVBoxLayout;
        col->setSpacing(Look::Space::hair);
        col->addWidget(new QLabel(s.title, row));
        if (s.date) {
            auto* when = secondaryLabel(ShelfModel::dateLine(s, moment), row);
            when->setFont(Look::font(when->font(), Look::Text::caption));
            col->addWidget(when);
        }
        h->addLayout(col, 1);
        auto* restore = new QPushButton(QStringLiteral("Restore"), row);
        auto* remove = new QPushButton(QStringLiteral("Delete Now"), row);
        Look::tint(remove, Palette::red());
        const QString name = s.name;
        connect(restore, &QPushButton::clicked, this, [this, name] {
            store_.restore(name, store_.shelf());
            refresh();
        });
        connect(remove, &QPushButton::clicked, this, [this, name] {
            store_.deleteNow(name);
            refresh();
        });
        h->addWidget(restore);
        h->addWidget(remove);
        rows_->addWidget(row);
    }
    rows_->addWidget(secondaryLabel(ShelfModel::footer, host));
    rows_->addStretch(1);
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr int keptFrames = 4;
} // namespace

MissionFrame* ReadingPane::takeKept(const QString& mission)
{
    for (qsizetype i = 0; i < kept_.size(); ++i)
        if (kept_[i]->name() == mission)
            return kept_.takeAt(i);
    return nullptr;
}

ReadingPane::ReadingPane(const PageContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(Look::Margin::none);
}

void ReadingPane::refresh(const ReadingInput& input)
{
    const ReadingPage next = ReadingRoute::route(context_.state.selection(), input);
    if (built_ && ReadingRoute::samePage(page_, next)) {
        page_ = next;
        content_->refresh(page_, input);
        return;
    }
    built_ = true;
    page_ = next;
    if (auto* frame = qobject_cast<MissionFrame*>(content_)) {
        layout_->removeWidget(frame);
        frame->hide();
        kept_.prepend(frame);
        // The oldest kept frame goes on the next pass: its many widgets cost a few
        // milliseconds to free, which this turn, making the next frame, can do without.
        while (kept_.size() > keptFrames) {
            kept_.takeLast()->deleteLater();
        }
    } else {
        delete content_;
    }
    content_ = nullptr;
    using K = ReadingPage::Kind;
    switch (page_.kind) {
    case K::nothing:
        content_ = new PageView(context_, this);
        break;
    case K::chat:
        content_ = new ChatPane(page_, input, context_, this);
        break;
    case K::mission: {
        std::optional<Agent> agent;
        for (const QList<Agent>& list : {context_.store.missions(), context_.store.archived()}) {
            for (const Agent& a : list)
                if (a.name == page_.mission) {
                    agent = a;
                    break;
                }
            if (agent)
                break;
        }
        if (MissionFrame* kept = agent ? takeKept(agent->name) : nullptr) {
            kept->refresh();
            kept->show();
            content_ = kept;
        } else if (agent)
            content_ = new MissionFrame(*agent, context_, this);
        else
            content_ = new PageView(context_, this);
        break;
    }
    case K::missionGone: {
        content_ = new PageView(context_, this);
        auto* v = new QVBoxLayout(content_);
        auto* l = secondaryLabel(QStringLiteral("That mission is gone."), content_);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        break;
    }
    case K::missionForm:
        content_ = new MissionForm(page_, input, context_, this);
        break;
    case K::reports:
        content_ = new ReportsPane(page_, input, context_, this);
        break;
    case K::channel:
        content_ = new ChannelPane(page_, input, context_, this);
        break;
    case K::shelf:
        content_ = new ShelfPane(context_, this);
        break;
    }
    layout_->addWidget(content_);
    // Shown now rather than by the layout's queued call, so the paint that follows this turn
    // draws the new page instead of the pane without one. Each widget shown posts itself a
    // request to be drawn; taken now, they join that paint instead of making a second one.
    content_->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}
