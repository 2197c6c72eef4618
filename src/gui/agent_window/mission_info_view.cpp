/*
 * Builds a mission's information card: icon, title and tags, a grid of facts, the memory text and
 * the buttons. The constructor makes the frame once and ends in refresh(), which the owner calls
 * again with each newly read agent. Tags and grid rows are compared with the last ones shown and
 * rebuilt only when they differ, while title and memory are set in place. The tag strip is a
 * widget of its own, which other views can use too. Opening the checklist goes through a
 * replaceable function shared by the whole program, so this code does not depend on what opens it.
 */
#include "gui/agent_window/mission_info_view.h"

#include "base/agent_window/mission_palette.h"
#include "base/agents/agent_store.h"
#include "base/shell/features.h"
#include "gui/agent_window/mission_parts_view.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using Look::Text;

namespace {

// A caption on a capsule of its own colour at 15 %.
class TagChip : public QLabel {
public:
    TagChip(const MissionInfoModel::Tag& tag, QWidget* parent) : QLabel(tag.text, parent), tone_(tag.color)
    {
        setFont(Look::font(font(), Text::caption, QFont::DemiBold));
        // The margins count towards the label's size, which leaves room for the rounded ends of
        // the capsule around the text.
        setContentsMargins(7, 2, 7, 2);
        MissionLook::tint(this, tone_);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint, so the fill follows a change of palette.
        QColor fill = tone_.in(palette());
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        const QRectF r = QRectF(rect());
        // Half the height as radius makes the ends semicircles: a chip 20 high gets a radius of
        // 10.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The painter has to finish before the base class opens its own on the same widget. The
        // text is drawn second so that it lies on top of the fill.
        p.end();
        QLabel::paintEvent(e);
    }

private:
    Palette::Tone tone_;
};

QFrame* line(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    MissionLook::tint(f, Palette::separator());
    return f;
}

} // namespace

MissionTagsView::MissionTagsView(QWidget* parent) : QWidget(parent)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(Look::Margin::none);
    row_->setSpacing(5);
}

// Takes a null mission as well and leaves it to MissionInfoModel::tags() what that yields.
void MissionTagsView::setMission(const Mission* mission)
{
    const QList<MissionInfoModel::Tag> next = MissionInfoModel::tags(mission);
    // built_ lets the first call through even when the new list is as empty as the initial one.
    if (built_ && next == tags_)
        return;
    built_ = true;
    tags_ = next;
    while (QLayoutItem* item = row_->takeAt(0)) {
        // takeAt() hands over the layout item alone, and deleting the item does not delete its
        // widget. The widget goes first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    for (const MissionInfoModel::Tag& t : tags_)
        row_->addWidget(new TagChip(t, this), 0, Qt::AlignVCenter);
}

// Returns a reference so that callers can assign the function as well as read it. It is empty
// until someone does, and then the checklist button stays hidden.
std::function<void(const QString&, const QString&)>& MissionInfoSeams::checklist()
{
    static std::function<void(const QString&, const QString&)> open;
    return open;
}

MissionInfoView::MissionInfoView(const Agent& agent, AgentStore& store, MissionInfoEnv env, std::function<void()> edit,
                                 QWidget* parent)
    : QWidget(parent), agent_(agent), store_(store), env_(std::move(env))
{
    setObjectName(QStringLiteral("missionInfo"));
    setFixedWidth(380);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::sheet);
    v->setSpacing(Look::Space::roomy);

    head_ = new QHBoxLayout;
    head_->setSpacing(Look::Space::medium);
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    title_ = new QLabel(this);
    title_->setFont(Look::font(font(), Text::headline));
    title_->setWordWrap(true);
    tags_ = new MissionTagsView(this);
    names->addWidget(title_);
    names->addWidget(tags_, 0, Qt::AlignLeft);
    head_->addLayout(names, 1);
    v->addLayout(head_);

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(6);
    grid_->setColumnStretch(1, 1);
    v->addLayout(grid_);

    // Holds the divider, the caption and the text together, so that one setVisible() call in
    // refresh() hides all of them.
    memoryPart_ = new QWidget(this);
    auto* mv = new QVBoxLayout(memoryPart_);
    mv->setContentsMargins(Look::Margin::none);
    mv->setSpacing(Look::Space::small);
    mv->addWidget(line(memoryPart_));
    mv->addWidget(MissionLook::secondary(QStringLiteral("Memory"), Text::caption, memoryPart_));
    // Index 1 is the caption, after the divider at 0. The cast is unchecked, so a widget added
    // above the caption would need this index changed.
    static_cast<QLabel*>(mv->itemAt(1)->widget())->setFont(Look::font(font(), Text::caption, QFont::DemiBold));
    auto* scroll = new QScrollArea(memoryPart_);
    scroll->setObjectName(QStringLiteral("memoryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Longer memory scrolls within this height instead of stretching the card.
    scroll->setMaximumHeight(140);
    memoryText_ = new QLabel(scroll);
    memoryText_->setFont(Look::font(font(), Text::caption));
    memoryText_->setWordWrap(true);
    memoryText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    memoryText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Memory is free text, so anything in it that looks like markup is shown as written.
    memoryText_->setTextFormat(Qt::PlainText);
    scroll->setWidget(memoryText_);
    mv->addWidget(scroll);
    v->addWidget(memoryPart_);

    v->addWidget(line(this));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Look::Space::medium);
    checklist_ = new QPushButton(Symbols::icon(QStringLiteral("checklist")), QStringLiteral("Checklist"), this);
    checklist_->setObjectName(QStringLiteral("infoChecklist"));
    connect(checklist_, &QPushButton::clicked, this, [this] {
        // Checked again at the click, because the function can be replaced or emptied after the
        // refresh that showed the button.
        if (const auto& open = MissionInfoSeams::checklist())
            open(agent_.name, title());
    });
    buttons->addWidget(checklist_);
    // Without an edit function the card has no edit button at all.
    if (edit) {
        edit_ = new QPushButton(Symbols::icon(QStringLiteral("pencil")), QStringLiteral("Edit mission"), this);
        edit_->setObjectName(QStringLiteral("infoEdit"));
        // The function is moved into the connection, so edit must not be used after this point.
        connect(edit_, &QPushButton::clicked, this, [edit = std::move(edit)] { edit(); });
        buttons->addWidget(edit_);
    }
    buttons->addStretch(1);
    v->addLayout(buttons);
    refresh(agent);
}

// Asks for the persona on every call, so a changed one shows at the next refresh. Without a source
// the name is empty.
QString MissionInfoView::title() const
{
    return MissionHeaderModel::title(agent_, env_.persona ? env_.persona() : QString());
}

void MissionInfoView::refresh(const Agent& agent)
{
    // The old icon and colour have to be read before agent_ is overwritten, or the comparison
    // below would find no difference.
    const QString oldIcon = agent_.icon;
    const Palette::Tone oldTone = MissionPalette::color(agent_.mission ? &*agent_.mission : nullptr);
    agent_ = agent;
    const Mission* mission = agent_.mission ? &*agent_.mission : nullptr;
    // In the constructor's call the old and new agent are the same, so it is the missing tile that
    // gets one made.
    if (!icon_ || oldIcon != agent_.icon || !(oldTone == MissionPalette::color(mission))) {
        delete icon_;
        icon_ = new IconTile(agent_.icon, MissionPalette::color(mission), 30, this);
        head_->insertWidget(0, icon_, 0, Qt::AlignTop);
    }
    MissionLook::setText(title_, title());
    tags_->setMission(mission);

    // An environment without a clock or label function falls back to the current time.
    const QList<MissionInfoModel::Row> next
        = MissionInfoModel::rows(agent_, store_, env_.nextRun, env_.clock ? env_.clock() : Clock::Context::current(),
                                 env_.labels ? env_.labels() : Mission::Schedule::LabelContext::current());
    // Leaving equal rows alone also keeps a text selection the user has made in one of the values.
    if (!built_ || next != rows_) {
        built_ = true;
        rows_ = next;
        while (QLayoutItem* item = grid_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        int r = 0;
        for (const MissionInfoModel::Row& row : rows_) {
            auto* label = MissionLook::secondary(row.label, Text::callout, this);
            auto* value = new QLabel(row.value, this);
            // The name contains the row's label, so a row labelled Model can be found as
            // info:Model.
            value->setObjectName(QStringLiteral("info:") + row.label);
            value->setFont(Look::font(font(), Text::callout));
            value->setTextFormat(Qt::PlainText);
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid_->addWidget(label, r, 0, Qt::AlignLeft | Qt::AlignTop);
            grid_->addWidget(value, r, 1, Qt::AlignTop);
            ++r;
        }
    }

    const std::optional<QString> memory = MissionInfoModel::memory(agent_, store_);
    memoryPart_->setVisible(memory.has_value());
    MissionLook::setText(memoryText_, memory.value_or(QString()));
    // Needs both the board feature and a function to call. Both are read at each refresh, so a
    // function set later brings the button up at the next one.
    checklist_->setVisible(Features::on(Feature::board) && bool(MissionInfoSeams::checklist()));
}
