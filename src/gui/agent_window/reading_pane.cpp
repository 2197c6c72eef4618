#include "gui/agent_window/reading_pane.h"

#include "base/agent_window/shelf_model.h"
#include "base/agents/agent_store.h"
#include "base/shell/palette.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/shell/icon_tile.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>

namespace {

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Palette::secondary().in(p));
    l->setPalette(p);
    return l;
}

QFrame* divider(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    return f;
}

} // namespace

QWidget* placeholderPage(const QString& title, const QString& text, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 24, 24, 24);
    auto* heading = new QLabel(title, w);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    v->addWidget(heading);
    v->addWidget(secondaryLabel(text, w));
    v->addStretch(1);
    return w;
}

// ---------------------------------------------------------------------------------------------

MissionFrame::MissionFrame(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent)
    : QWidget(parent), agent_(agent), store_(store), state_(state)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(12, 12, 12, 12);
    hv->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new IconTile(agent.icon, Palette::color(agent.mission ? &*agent.mission : nullptr), 30, header));
    title_ = new QLabel(header);
    QFont f = title_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    title_->setFont(f);
    titleRow->addWidget(title_, 1);
    hv->addLayout(titleRow);
    hv->addWidget(secondaryLabel(QStringLiteral("The mission's status line, costs, brief and roster will be here."), header));
    v->addWidget(header);
    v->addWidget(divider(this));

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* runs = new QScrollArea(split);
    runs->setWidgetResizable(true);
    runs->setMinimumWidth(300);
    runs->setWidget(placeholderPage(QStringLiteral("Runs"),
                                    QStringLiteral("The mission's runs, grouped by team batch with live progress and "
                                                   "report cards, will be here."),
                                    runs));
    chat_ = placeholderPage(QStringLiteral("Side chat"),
                            QStringLiteral("A chat with the mission's agent about its reports will be here."), split);
    chat_->setMinimumWidth(300);
    split->addWidget(runs);
    split->addWidget(chat_);
    split->setStretchFactor(0, 1);
    split->setSizes({600, 360});
    v->addWidget(split, 1);

    banner_ = new QFrame(this);
    static_cast<QFrame*>(banner_)->setFrameShape(QFrame::StyledPanel);
    banner_->setAutoFillBackground(true);
    QPalette bp = banner_->palette();
    bp.setColor(QPalette::Window, Palette::card().in(bp));
    banner_->setPalette(bp);
    auto* bh = new QHBoxLayout(banner_);
    bh->setContentsMargins(14, 10, 14, 10);
    bh->addWidget(secondaryLabel(QStringLiteral("This mission is archived. Unarchive it to run it again."), banner_), 1);
    auto* unarchive = new QPushButton(QStringLiteral("Unarchive"), banner_);
    unarchive->setObjectName(QStringLiteral("unarchive"));
    connect(unarchive, &QPushButton::clicked, this, [this] { store_.unarchive(agent_); });
    bh->addWidget(unarchive);
    v->addWidget(banner_);
    refresh();
}

void MissionFrame::refresh()
{
    if (const auto a = store_.agentNamed(agent_.name))
        agent_ = *a;
    title_->setText(agent_.mission ? agent_.mission->title : agent_.name);
    chat_->setVisible(state_.missionChatOpen());
    banner_->setVisible(QFileInfo::exists(agent_.dir + QStringLiteral("/archived")));
}

// ---------------------------------------------------------------------------------------------

ShelfPane::ShelfPane(AgentStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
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
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    heading->setFont(f);
    rows_->addWidget(heading);
    if (shown_.isEmpty())
        rows_->addWidget(secondaryLabel(ShelfModel::emptyText, host));
    const QDateTime moment = QDateTime::currentDateTime();
    for (const AgentStore::Shelved& s : shown_) {
        auto* row = new QWidget(host);
        row->setObjectName(QStringLiteral("shelf:") + s.name);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        h->addWidget(new IconTile(s.icon, sidebarTone(ShelfModel::tone(s.kind), 0, row->palette()), 26, row));
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(new QLabel(s.title, row));
        if (s.date) {
            auto* when = secondaryLabel(ShelfModel::dateLine(s, moment), row);
            QFont cf = when->font();
            cf.setPointSizeF(cf.pointSizeF() * 0.85);
            when->setFont(cf);
            col->addWidget(when);
        }
        h->addLayout(col, 1);
        auto* restore = new QPushButton(QStringLiteral("Restore"), row);
        auto* remove = new QPushButton(QStringLiteral("Delete Now"), row);
        QPalette rp = remove->palette();
        rp.setColor(QPalette::ButtonText, Palette::red().in(rp));
        remove->setPalette(rp);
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

ReadingPane::ReadingPane(AgentStore& store, HubState& state, QWidget* parent)
    : QWidget(parent), store_(store), state_(state)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

void ReadingPane::refresh(const ReadingInput& input)
{
    const ReadingPage next = ReadingRoute::route(state_.selection(), input);
    if (built_ && next == page_) {
        if (auto* frame = qobject_cast<MissionFrame*>(content_))
            frame->refresh();
        else if (auto* shelf = qobject_cast<ShelfPane*>(content_))
            shelf->refresh();
        return;
    }
    built_ = true;
    page_ = next;
    delete content_;
    content_ = nullptr;
    using K = ReadingPage::Kind;
    switch (page_.kind) {
    case K::nothing:
        content_ = new QWidget(this);
        break;
    case K::chat:
        content_ = placeholderPage(page_.chat ? QStringLiteral("Chat") : QStringLiteral("New chat"),
                                   page_.chat ? QStringLiteral("This conversation with %1 will be here, with its "
                                                               "turns and a composer to follow it up.")
                                                    .arg(input.persona)
                                              : QStringLiteral("A new chat with %1 will start here.").arg(input.persona),
                                   this);
        break;
    case K::mission: {
        std::optional<Agent> agent;
        for (const QList<Agent>& list : {store_.missions(), store_.archived()}) {
            for (const Agent& a : list)
                if (a.name == page_.mission) {
                    agent = a;
                    break;
                }
            if (agent)
                break;
        }
        if (agent)
            content_ = new MissionFrame(*agent, store_, state_, this);
        else
            content_ = new QWidget(this);
        break;
    }
    case K::missionGone: {
        auto* w = new QWidget(this);
        auto* v = new QVBoxLayout(w);
        auto* l = secondaryLabel(QStringLiteral("That mission is gone."), w);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        content_ = w;
        break;
    }
    case K::missionForm:
        content_ = placeholderPage(QStringLiteral("New mission"),
                                   QStringLiteral("The mission form (goal, gallery, team and schedule) will be here."),
                                   this);
        break;
    case K::reports:
        content_ = placeholderPage(page_.title,
                                   page_.note + QStringLiteral("\n\n%1 conversations; their cards will be here.")
                                                    .arg(page_.chats.size()),
                                   this);
        break;
    case K::channel:
        content_ = placeholderPage(page_.title, QStringLiteral("%1 conversations; their list will be here.")
                                                    .arg(page_.chats.size()),
                                   this);
        break;
    case K::shelf:
        content_ = new ShelfPane(store_, this);
        break;
    }
    layout_->addWidget(content_);
}
