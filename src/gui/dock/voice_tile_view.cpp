/*
 * Connects holding the mouse on the tile to the voice agent's turn and paints the agent's state.
 * Presses, moves and releases ask VoiceTile whether the agent's phase allows a start or a send,
 * then call the agent. Its changed signal leads to refresh(), which updates the tooltip and
 * accessible texts and runs the pulse timer while the agent is busy. The timer only asks for
 * repaints; paintFace derives words, colour and scale anew from the agent. The context menu calls
 * the agent's setters directly.
 */
#include "gui/dock/voice_tile_view.h"

#include "base/agents/agent_store.h"
#include "base/dock/dock_icon_rules.h"
#include "base/dock/dock_rows.h"
#include "base/dock/voice_tile.h"
#include "base/models/model_catalogue.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "platform/words.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace gui {

namespace {
constexpr double badge = 30;
constexpr double tilePadX = 12;
constexpr double tileSpacing = 10;

QColor hue(VoiceTile::Hue h, const QPalette& palette)
{
    switch (h) {
    case VoiceTile::Hue::red:
        return Palette::red().in(palette);
    case VoiceTile::Hue::purple:
        return Palette::purple().in(palette);
    // Accent has no palette tone of its own here and takes the highlight colour below.
    case VoiceTile::Hue::accent:
        break;
    }
    return palette.color(QPalette::Highlight);
}
} // namespace

VoiceTileView::VoiceTileView(DockVoiceAgent& agent, AgentStore* store, std::function<QString()> persona,
                             platform::Defaults* defaults, QWidget* parent)
    : TileButton(12, Palette::pink(), defaults, parent),
      agent_(agent),
      store_(store),
      persona_(std::move(persona)),
      pulse_(new QTimer(this))
{
    setObjectName(QStringLiteral("voiceTile"));
    setFixedSize(DockRows::rowWidth, 56);
    // The pulse draws frames only while the agent is busy.
    pulse_->setInterval(16);
    connect(pulse_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&agent_, &DockVoiceAgent::changed, this, &VoiceTileView::refresh);
    refresh();
}

void VoiceTileView::refresh()
{
    // The texts are set only when they differ, so a change that leaves them alone announces
    // nothing.
    const QString tip = platform::Words::shown(VoiceTile::tooltip(agent_));
    if (toolTip() != tip)
        setToolTip(tip);
    // Its words are painted: a screen reader reads them as the tile's name and description.
    const VoiceTile tile = VoiceTile::of(agent_, persona_ ? persona_() : QString());
    if (accessibleName() != tile.title)
        setAccessibleName(tile.title);
    if (const QString detail = platform::Words::shown(tile.detail); accessibleDescription() != detail)
        setAccessibleDescription(detail);
    const bool busy = agent_.phase() != DockVoiceAgent::Phase::idle;
    // Acts only on a switch between idle and busy. Calling start() on a running timer restarts its
    // interval, so frequent changes could keep putting the next frame off.
    if (busy != pulse_->isActive())
        busy ? pulse_->start() : pulse_->stop();
    // Also needed after the timer stops: it paints the idle look, which no further tick would
    // bring.
    update();
}

void VoiceTileView::paintFace(QPainter& p, const QRectF& r)
{
    const VoiceTile tile = VoiceTile::of(agent_, persona_ ? persona_() : QString());
    // The scale follows the clock rather than a frame count, so late or dropped frames do not slow
    // the pulse.
    const double scale
        = DockIconRules::scale(agent_.phase(), DockIconRules::referenceSeconds(QDateTime::currentMSecsSinceEpoch()));
    const QRectF circle(r.left() + tilePadX, r.center().y() - badge / 2, badge, badge);
    // Scales about the circle's centre; the restore below keeps the text out of the pulse.
    p.save();
    p.translate(circle.center());
    p.scale(scale, scale);
    p.translate(-circle.center());
    p.setPen(Qt::NoPen);
    p.setBrush(hue(tile.hue, palette()));
    p.drawEllipse(circle);
    Symbols::paint(p, circle.adjusted(8, 8, -8, -8), tile.symbol, Qt::white);
    p.restore();

    const double left = circle.right() + tileSpacing;
    // In a tile 176 wide the circle ends at 42, the text starts at 52 and 112 px are left for it.
    const double width = r.right() - tilePadX - left;
    const QFont titleFont = Look::font(font(), Look::Text::callout, QFont::Medium);
    const QFont detailFont = Look::font(font(), Look::Text::caption);
    const QFontMetricsF tf(titleFont), df(detailFont);
    const QRectF detailBox
        = df.boundingRect(QRectF(0, 0, width, 2 * df.height()), Qt::TextWordWrap, platform::Words::shown(tile.detail));
    // An empty detail takes no height, which lets the title sit near the middle; a long one is
    // held to two lines.
    const double detailHeight = tile.detail.isEmpty() ? 0 : std::min(detailBox.height(), 2 * df.height());
    // With a 16 px title and 26 px of detail in 56 px, top is 28 - 43 / 2 = 6.5.
    const double top = r.center().y() - (tf.height() + 1 + detailHeight) / 2;
    p.setFont(titleFont);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(left, top, width, tf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tf.elidedText(tile.title, Qt::ElideRight, width));
    p.setFont(detailFont);
    p.setPen(Look::secondary(palette()));
    // Cuts the detail after its second line, and drops the clip again before paintEvent darkens
    // the tile.
    p.save();
    const QRectF detail(left, top + tf.height() + 1, width, detailHeight);
    p.setClipRect(detail);
    p.drawText(detail, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, platform::Words::shown(tile.detail));
    p.restore();
}

void VoiceTileView::mousePressEvent(QMouseEvent* e)
{
    TileButton::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && VoiceTile::pressStarts(agent_.phase()))
        agent_.startTalking();
}

// Without mouse tracking, moves arrive only while a button is held. They are tested with
// buttons(), since button() is empty for a move.
void VoiceTileView::mouseMoveEvent(QMouseEvent* e)
{
    TileButton::mouseMoveEvent(e);
    // A press while the agent thinks waits: the turn starts once the phase lets it.
    if ((e->buttons() & Qt::LeftButton) && VoiceTile::pressStarts(agent_.phase()))
        agent_.startTalking();
}

// Qt keeps sending mouse events to the widget that took the press, so the release arrives here
// even when the pointer has left the tile.
void VoiceTileView::mouseReleaseEvent(QMouseEvent* e)
{
    TileButton::mouseReleaseEvent(e);
    // Released anywhere, on the tile or off it, the turn is sent.
    if (e->button() == Qt::LeftButton && VoiceTile::releaseSends(agent_.phase()))
        agent_.stopTalking();
}

// Built anew for every request, so the ticks match the agent's settings at that moment. The menu
// deletes itself when closed; a caller must not keep the pointer beyond that.
QMenu* VoiceTileView::buildMenu()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("New conversation"), this, [this] { agent_.newConversation(); });

    QMenu* keys = menu->addMenu(QStringLiteral("Talk key"));
    // An action group is exclusive by default, so picking one key unticks the others. It belongs
    // to the submenu and goes with it.
    auto* keyGroup = new QActionGroup(keys);
    for (const DockVoiceAgent::Hotkey& k : agent_.hotkeys()) {
        // The id is copied into the lambda, as k does not outlive the loop.
        QAction* a
            = keys->addAction(platform::Words::shown(k.label), this, [this, id = k.id] { agent_.setHotkey(id); });
        a->setCheckable(true);
        // setChecked() does not emit triggered, so ticking the current choice while building does
        // not call the setter.
        a->setChecked(k.id == agent_.hotkey().id);
        keyGroup->addAction(a);
    }
    QMenu* styles = menu->addMenu(QStringLiteral("Answer style"));
    auto* styleGroup = new QActionGroup(styles);
    for (VoiceAgent::Style s : VoiceAgent::styles()) {
        QAction* a = styles->addAction(VoiceAgent::label(s), this, [this, s] { agent_.setStyle(s); });
        a->setCheckable(true);
        a->setChecked(s == agent_.style());
        styleGroup->addAction(a);
    }
    QMenu* models = menu->addMenu(QStringLiteral("Model"));
    auto* modelGroup = new QActionGroup(models);
    // Ticked only when "model.voice" names one of the choices, read as the menu is drawn.
    const QString current = agent_.model();
    for (const ModelOption& m : ModelCatalogue::pickable()) {
        QAction* a = models->addAction(m.label, this, [this, id = m.id] { agent_.setModel(id); });
        a->setCheckable(true);
        // The empty test keeps an option with an empty id from being ticked when no model is set.
        a->setChecked(!current.isEmpty() && m.id == current);
        modelGroup->addAction(a);
    }
    menu->addSeparator();
    // The lambda receives the state after the click, so it can be passed on as it is.
    QAction* on
        = menu->addAction(QStringLiteral("Talk keys on"), this, [this](bool checked) { agent_.setEnabled(checked); });
    on->setCheckable(true);
    on->setChecked(agent_.enabled());
    menu->addAction(QStringLiteral("Open in Chat window"), this, [this] {
        // The store may be null, and it may have no chat agent; in both cases the entry does
        // nothing.
        if (!store_)
            return;
        if (const auto chat = store_->chatAgent())
            emit agentChosen(*chat);
    });
    return menu;
}

// popup() returns at once, so the menu has to outlive this call; it is on the heap and closes
// itself away.
void VoiceTileView::contextMenuEvent(QContextMenuEvent* e) { buildMenu()->popup(e->globalPos()); }

} // namespace gui
