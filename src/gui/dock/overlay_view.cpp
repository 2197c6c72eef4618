/*
 * Builds the dock's rows once, apart from the voice tile, and from then on switches their
 * visibility, contents and height. The constructor makes the scrolling column, the header and the
 * rows, connects the sources, and then fills everything once through the same refresh methods the
 * signals use. Changes of the controller, the store, the owners and the feature switches end in
 * refresh(), which turns inputs() into the list of rows, shows or hides the wrappers kept in
 * slots_ and calls report(). report() measures the column, hands the height to the controller and
 * sizes the scroll area from the height the controller then holds.
 */
#include "gui/dock/overlay_view.h"
#include "base/dock/dock_settings.h"
#include "base/shell/shell_settings.h"
#include "gui/shell/shown.h"

#include "base/agents/agent_store.h"
#include "base/dock/dock_look.h"
#include "base/dock/dock_owners.h"
#include "base/dock/overlay.h"
#include "base/dock/snippet_row.h"
#include "base/foundation/clock.h"
#include "base/foundation/notifications.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "gui/dock/agent_grid.h"
#include "gui/dock/board_tile.h"
#include "gui/dock/dock_icon.h"
#include "gui/dock/dock_row.h"
#include "gui/dock/drag_area.h"
#include "gui/dock/header_button.h"
#include "gui/dock/lens_row.h"
#include "gui/dock/screenshot_button.h"
#include "gui/dock/session_button.h"
#include "gui/dock/unread_pill.h"
#include "gui/dock/voice_tile_view.h"
#include "gui/shell/look.h"
#include "gui/shell/tray_icon.h"
#include "platform/defaults.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace gui {

using DockRows::Row;

namespace {

constexpr int iconSide = 24;

// The header's mark: the plain application icon, without any signal.
class HeaderMark : public QWidget {
public:
    explicit HeaderMark(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(iconSide, iconSide);
        // Presses go through the icon to the DragArea around it, which tells a tap from a drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        DockIcon::paint(p, QRectF(rect()), markIcon(Flavor::current()), {}, 1.0, palette(), QRectF(rect()));
    }
};

// A widget instead of layout spacing, so that it can be hidden together with the button before it.
// Its height of 1 keeps it from making the header taller.
QWidget* gap(int w, QWidget* parent)
{
    auto* g = new QWidget(parent);
    g->setFixedSize(w, 1);
    return g;
}

} // namespace

// The pointers and callbacks in sources may be null, and each is tested where it is used. The
// overlay is held by reference and must outlive the view.
OverlayView::OverlayView(Overlay& overlay, DockSources sources, QWidget* parent)
    : QWidget(parent), overlay_(overlay), sources_(std::move(sources))
{
    setObjectName(QStringLiteral("dockColumn"));
    setFixedWidth(width);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(content_);
    scroll_->setObjectName(QStringLiteral("dockScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // Made without a parent: setWidget() below hands it to the scroll area, which owns it from
    // then on.
    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("dockRows"));
    rowsLayout_ = new QVBoxLayout(column_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // The column's minimum and maximum size follow its layout, so its limits move along as rows
    // are shown and hidden.
    rowsLayout_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    scroll_->setWidget(column_);
    contentLayout->addWidget(scroll_);
    outer->addWidget(content_);
    // Rows can change height on their own, without a signal from any source; the column's layout
    // requests are how report() hears of it.
    column_->installEventFilter(this);

    // The header goes first because slot() appends to the column: the order of these calls is the
    // order on screen.
    buildHeader();
    buildRows();

    connect(&overlay_, &Overlay::changed, this, [this] { refresh(); });
    if (sources_.store)
        connect(sources_.store, &AgentStore::changed, this, [this] {
            // refreshAgents() comes first because it also refreshes the pill, and inputs() reads
            // the pill's runs to decide on the unread row.
            refreshAgents();
            refresh();
        });
    if (sources_.owners)
        connect(sources_.owners, &DockOwners::changed, this, [this] {
            // The voice tile is made or removed first, so the height refresh() measures already
            // counts it.
            refreshVoice();
            refresh();
        });
    connect(&foundation::Notifications::center(), &foundation::Notifications::posted, this, [this](const QString& n) {
        if (n == Features::changedNote)
            refresh();
    });
    if (sources_.defaults)
        connect(sources_.defaults, &platform::Defaults::changed, this, [this](const QString& key) {
            // The persona name is built into the agent tiles, so they are made anew; the repaint
            // below would draw the old ones.
            if (key == shell_settings::personaName.key)
                refreshAgents();
            if (key.startsWith(QLatin1String("dock.")) || key == dock_settings::renderHover.key
                || key == shell_settings::personaName.key) {
                // The ground is a palette colour: a background chosen in the settings sets it anew.
                if (key.startsWith(QLatin1String("dock.bg.")))
                    paintGround();
                // An update of the view does not ask its descendants for one, and the header
                // buttons and rows were given the same defaults, so each widget below is asked in
                // turn.
                update();
                for (QWidget* w : findChildren<QWidget*>())
                    w->update();
            }
        });
    // The same order as in the signal handlers: contents first, then refresh(), which decides the
    // rows and measures them.
    refreshVoice();
    refreshAgents();
    refresh();
}

void OverlayView::buildHeader()
{
    auto* header = new QWidget(column_);
    header->setObjectName(QStringLiteral("dockHeader"));
    header->setFixedSize(width, DockRows::headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The mark closes the dock; dragging it, or the name, moves the dock.
    auto* mark = new DragArea(overlay_, false, header);
    connect(mark, &DragArea::tapped, &overlay_, &Overlay::toggle);
    mark->setObjectName(QStringLiteral("dockMark"));
    // 12 on the left, the 24 of the icon and 6 on the right make 42, matching the margins of the
    // layout below; change one and the other must follow.
    mark->setFixedSize(12 + iconSide + 6, DockRows::headerHeight);
    Shown::setToolTip(mark, QStringLiteral("Close the dock. Drag to move"));
    auto* markLayout = new QHBoxLayout(mark);
    markLayout->setContentsMargins(12, 0, 6, 0);
    markLayout->addWidget(new HeaderMark(mark));
    row->addWidget(mark);

    auto* title = new DragArea(overlay_, false, header);
    connect(title, &DragArea::tapped, this, [this] {
        if (sources_.activate)
            sources_.activate();
    });
    title->setObjectName(QStringLiteral("dockTitle"));
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(AppName::shown(), title);
    name->setFont(Look::font(name->font(), Look::Text::headline));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleLayout->addWidget(name);
    // The stretch gives the name all the width the mark and the buttons leave, which pushes the
    // buttons to the right edge and makes the empty space beside the name a place to drag.
    row->addWidget(title, 1);

    settings_ = new HeaderButton(QStringLiteral("settings"), QStringLiteral("gearshape"), sources_.defaults, header);
    Shown::setToolTip(settings_, QStringLiteral("Settings"));
    // The first call fetches the handler and the second runs it. It is fetched at the click, so
    // the one installed at that time is used, and none means the click does nothing.
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        if (sources_.owners && sources_.owners->settings())
            sources_.owners->settings()();
    });
    row->addWidget(settings_);
    settingsGap_ = gap(6, header);
    row->addWidget(settingsGap_);
    pin_ = new HeaderButton(QStringLiteral("pin"), DockRows::pinSymbol(false), sources_.defaults, header);
    // Only the controller's state changes here. The symbol, its turn and the tip are set in
    // refresh(), so they also follow a pin set from elsewhere.
    connect(pin_, &QAbstractButton::clicked, this, [this] { overlay_.setPinned(!overlay_.pinned()); });
    row->addWidget(pin_);
    pinGap_ = gap(6, header);
    row->addWidget(pinGap_);
    slot(Row::header, header);
}

// Wraps a row's content in its padding, appends it to the column and records the wrapper under its
// row. Null content leaves an empty wrapper to be filled later, as for the voice tile and the
// lower place of the sessions row. Call it once for each row: a second call would replace the
// entry in slots_, and the first wrapper would stay in the column with nothing to hide it.
QWidget* OverlayView::slot(Row row, QWidget* content)
{
    auto* wrapper = new QWidget(column_);
    wrapper->setObjectName(QStringLiteral("dockSlot"));
    auto* l = new QVBoxLayout(wrapper);
    l->setContentsMargins(DockRows::padding(row));
    l->setSpacing(0);
    if (content)
        l->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    rowsLayout_->addWidget(wrapper, 0, Qt::AlignHCenter | Qt::AlignTop);
    slots_.insert(row, wrapper);
    return wrapper;
}

// Makes the rows from top to bottom in the order of the slot() calls. A row whose source is
// missing gets no slot, and refresh() later drops it from the list, so no other code has to know
// why it is absent.
void OverlayView::buildRows()
{
    foundation::Scheduler& scheduler = sources_.scheduler ? *sources_.scheduler : foundation::Scheduler::main();
    if (sources_.store) {
        // Without a store pill_ stays null, which refreshAgents() and inputs() test for.
        slot(Row::unread, pill_ = new UnreadPill(*sources_.store, column_));
        connect(pill_, &UnreadPill::agentChosen, this, &OverlayView::showAgent);
    }

    sessionsRow_ = new QWidget(column_);
    sessionsRow_->setObjectName(QStringLiteral("sessionsRow"));
    auto* sessions = new QHBoxLayout(sessionsRow_);
    sessions->setContentsMargins(0, 0, 0, 0);
    sessions->setSpacing(8);
    for (const SessionTile& tile : SessionTile::row()) {
        auto* b = new SessionButton(tile, scheduler, sources_.pressMenu, sources_.beep, sources_.defaults, sessionsRow_,
                                    sources_.notice);
        sessions->addWidget(b);
        sessions_ << b;
    }
    // The Window tile opens a new Claude window with a snippet pasted into it.
    sessions_.last()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built at each request, so it lists the snippets as they are then. Without lenses
    // windowMenu() gives null and nothing opens.
    connect(sessions_.last(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* m = windowMenu())
            m->popup(sessions_.last()->mapToGlobal(at));
    });
    slot(Row::sessionsAbove, sessionsRow_);

    if (sources_.highlighter && sources_.permissions) {
        auto* shot = new ScreenshotButton(*sources_.highlighter, *sources_.permissions, sources_.defaults,
                                          sources_.permissionName, column_);
        connect(shot, &ScreenshotButton::reopenClicked, this, [this] {
            if (sources_.reopen)
                sources_.reopen();
        });
        slot(Row::screenshot, shot);
    }
    // Only a place: refresh() moves the one sessions row in here when the rows call for it below
    // the screenshot tile.
    slot(Row::sessionsBelow, nullptr);
    if (sources_.lenses) {
        auto* snippets = new LensRow(*sources_.lenses, sources_.owners, sources_.defaults, column_);
        connect(snippets, &LensRow::snippetChosen, this, [this](const QString& text) {
            if (sources_.paste)
                sources_.paste(text);
        });
        slot(Row::snippets, snippets);
    }

    caption_ = new QLabel(DockRows::caption(sources_.edition), column_);
    caption_->setObjectName(QStringLiteral("dockCaption"));
    caption_->setFont(Look::font(caption_->font(), Look::Text::caption));
    Look::tint(caption_, Palette::secondary());
    caption_->setContentsMargins(2, 0, 0, 0);
    caption_->setFixedWidth(rowWidth);
    Shown::setToolTip(caption_, DockRows::captionTip(sources_.edition));
    slot(Row::caption, caption_);

    // Each entry names the DockOwners getter, not the handler it returns. A handler installed or
    // taken away after the rows were made is therefore respected at the next click.
    const struct {
        Row row;
        QString icon;
        Palette::Tone color;
        QString title, tip;
        const std::function<void()>& (DockOwners::*owner)() const;
    } actions[] = {
        {Row::guide, "hand.point.up.left.fill", Palette::pink(), "Guide me",
         "Guide me: step by step, in any app. Ask how to do something; " + AppName::shown()
             + " rings each thing to click",
         &DockOwners::guide},
        {Row::enhance, "wand.and.stars", Palette::enhance(), "Enhance",
         "Enhance: turn a rough ask into a clear prompt. Write it rough, with pictures; your Claude rewrites it",
         &DockOwners::enhance},
        {Row::takeToChat, "car.fill", Palette::teal(), "Take to Chat",
         "Take to Chat: your Claude writes a short spoken briefing of the Claude Code session in front and sends "
         "it as a new Claude chat, to talk through by voice on your iPhone",
         &DockOwners::takeToChat},
    };
    for (const auto& a : actions) {
        auto* b = new DockRow(a.icon, a.color, a.title, sources_.defaults, column_);
        b->setObjectName(QStringLiteral("action.") + a.title);
        Shown::setToolTip(b, a.tip);
        // The getter is copied into the lambda because the table is local to this method and gone
        // by the time of a click.
        connect(b, &QAbstractButton::clicked, this, [this, owner = a.owner] {
            if (sources_.owners && (sources_.owners->*owner)())
                (sources_.owners->*owner)()();
        });
        slot(a.row, b);
    }
    slot(Row::voice, nullptr);

    grid_ = new AgentGrid(sources_.defaults, column_);
    // The grid reports just a name, which is looked up in the store at the click. An agent that
    // has left the store since the tile was drawn is not found, and the click does nothing.
    connect(grid_, &AgentGrid::tileClicked, this, [this](const QString& name) {
        if (!sources_.store || !sources_.toggleAgent)
            return;
        if (const auto agent = sources_.store->agentNamed(name))
            sources_.toggleAgent(*agent);
    });
    slot(Row::agents, grid_);
    if (sources_.owners)
        slot(Row::board, new BoardTile(*sources_.owners, sources_.defaults, column_));
    // Takes up spare height at the bottom, so the rows stay together at the top. It adds nothing
    // to the size hint that report() measures.
    rowsLayout_->addStretch(1);
}

// Gathers what the row decision depends on, read anew at each call. Without a store or owners the
// fields they would fill keep the defaults of DockInputs. A handler counts as present when its
// function is not empty, the same test the clicks make.
DockInputs OverlayView::inputs() const
{
    DockInputs in;
    in.edition = sources_.edition;
    in.on = sources_.featureOn;
    in.rowAbove = overlay_.rowAbove();
    if (sources_.store) {
        in.hasAgents = !sources_.store->agents().isEmpty();
        // The pill's own runs decide where there is a pill, so the row and what the pill lists
        // agree.
        in.hasUnread = pill_ ? !pill_->runs().isEmpty() : !sources_.store->unreadRuns().isEmpty();
    }
    if (const DockOwners* o = sources_.owners) {
        in.settings = bool(o->settings());
        in.guide = bool(o->guide());
        in.enhance = bool(o->enhance());
        in.takeToChat = bool(o->takeToChat());
        in.voice = o->voice() != nullptr;
        in.board = bool(o->board());
    }
    return in;
}

// Brings the pill and the agent grid up to the store. The tiles are a fresh list of values each
// time, and the grid takes the whole list. The first agents in the store's order are the ones
// shown.
void OverlayView::refreshAgents()
{
    if (pill_)
        pill_->refresh();
    if (!sources_.store)
        return;
    const QList<Agent>& agents = sources_.store->agents();
    const qint64 limit = DockRows::tileLimit(sources_.tilesVariable ? sources_.tilesVariable() : std::nullopt);
    // The loop below indexes the agents up to n, so tilesShown() must never give more than the
    // size passed to it.
    const qsizetype n = DockRows::tilesShown(agents.size(), limit);
    const QString persona = sources_.persona ? sources_.persona() : QString();
    QList<AgentTile> tiles;
    tiles.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const Agent& a = agents[i];
        tiles << AgentTile::of(a, sources_.store->working(a), sources_.store->unread(a), persona);
    }
    grid_->setTiles(tiles);
}

// Shared by the pill and the voice tile; without a showAgent source a pick does nothing.
void OverlayView::showAgent(const Agent& agent)
{
    if (sources_.showAgent)
        sources_.showAgent(agent);
}

// Makes, replaces or removes the voice tile so that it matches the owners' voice agent. The
// wrapper stays in its slot throughout; only its content changes.
void OverlayView::refreshVoice()
{
    DockVoiceAgent* agent = sources_.owners ? sources_.owners->voice() : nullptr;
    QWidget* wrapper = slots_.value(Row::voice);
    // The tile carries the agent it was made for as a property, set below. An unchanged agent
    // keeps its tile, so an unrelated change of the owners does not rebuild it.
    const bool same = voice_ && voice_->property("dockVoiceAgent").value<QObject*>() == agent;
    if (same)
        return;
    // Deleted at once and not later, so the wrapper's layout is empty before a new tile is added.
    // Deleting null, when there was no tile, has no effect.
    delete voice_;
    voice_ = nullptr;
    if (!agent || !wrapper)
        return;
    voice_ = new VoiceTileView(*agent, sources_.store, sources_.persona, sources_.defaults, wrapper);
    connect(voice_, &VoiceTileView::agentChosen, this, &OverlayView::showAgent);
    voice_->setProperty("dockVoiceAgent", QVariant::fromValue<QObject*>(agent));
    wrapper->layout()->addWidget(voice_);
}

// Brings the view in line with the current inputs. It runs after any change and works from the
// whole state, so callers need not say what changed. Visibility is settled first and report()
// comes last, because the height depends on which rows are visible.
void OverlayView::refresh()
{
    const DockInputs in = inputs();
    QList<Row> rows = DockRows::shown(in);
    // Drops the rows that are called for but have no widget, so rows() names only what the column
    // can show.
    rows.removeIf([this](Row r) { return !slots_.value(r); });
    const bool expanded = overlay_.expanded();
    content_->setVisible(expanded);
    paintGround();

    // The one sessions row stands above or below the screenshot tile.
    const Row sessionsAt = rows.contains(Row::sessionsBelow) ? Row::sessionsBelow : Row::sessionsAbove;
    // Both places were made in buildRows(), so the target exists. If neither is called for, the
    // row goes to the upper one and is hidden with its wrapper.
    QWidget* target = slots_.value(sessionsAt);
    if (sessionsRow_->parentWidget() != target) {
        // Adding it to the new layout takes it out of the old one and changes its parent. Qt hides
        // a widget whose parent changes, so without show() the tiles would be missing after the
        // move.
        target->layout()->addWidget(sessionsRow_);
        sessionsRow_->show();
    }
    for (auto it = slots_.constBegin(); it != slots_.constEnd(); ++it)
        it.value()->setVisible(rows.contains(it.key()));

    const DockRows::Header h = DockRows::header(in);
    settings_->setVisible(h.settings);
    // The padding serves only as a yes or no here; the gap itself keeps the width of 6 it was made
    // with.
    settingsGap_->setVisible(h.settings && h.settingsRightPadding > 0);
    pin_->setVisible(h.pin);
    pinGap_->setVisible(h.pin);
    const bool pinned = overlay_.pinned();
    pin_->setSymbol(DockRows::pinSymbol(pinned), DockRows::pinTurnDegrees(pinned));
    // Pinned where the desktop gives Claude's window no place, the dock says once why it stays.
    const bool unplaced = pinned && overlay_.pinUnplaced();
    const QString tip = unplaced ? DockRows::pinNoPlace() : DockRows::pinTip(pinned);
    if (pin_->toolTip() != tip)
        Shown::setToolTip(pin_, tip);
    if (unplaced && !toldNoPlace_) {
        // Set before the notice goes out, so a refresh caused by the notice does not repeat it. It
        // is never cleared: pinning again later brings the tip but no second notice.
        toldNoPlace_ = true;
        if (sources_.notice)
            sources_.notice(DockRows::pinNoPlace());
    }

    if (rows != shown_)
        shown_ = rows;
    report();
}

// Passes the column's height to the controller and fits the scroll area to it. reporting_ stops
// the recursion: a height set on the controller can come back through its changed signal,
// refresh() and this method.
void OverlayView::report()
{
    if (reporting_)
        return;
    reporting_ = true;
    // Runs a pending layout now, so the size hint counts the rows that were just shown or hidden.
    rowsLayout_->activate();
    const double measured = column_->sizeHint().height();
    // While the dock is closed the controller keeps the last height. Open, it is told only of a
    // real change, so repeated layout requests settle.
    if (overlay_.expanded() && DockRows::heightChanged(overlay_.gridHeight(), measured))
        overlay_.setGridHeight(measured);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double cap
        = DockRows::screenCap(screen ? std::optional<double>(screen->availableGeometry().height()) : std::nullopt);
    // Uses the controller's height, not the measured one, so both go by the same number. Rounding
    // makes 612.5 into 613, where a plain cast would cut it to 612.
    const int h = int(std::lround(DockRows::scrollHeight(overlay_.gridHeight(), cap)));
    // The height alone could match by chance of layout without being fixed, so the minimum is
    // compared too. When both match, the call and the layout pass it causes are skipped.
    if (scroll_->height() != h || scroll_->minimumHeight() != h)
        scroll_->setFixedHeight(h);
    scroll_->setVerticalScrollBarPolicy(DockRows::scrolls(overlay_.gridHeight(), cap) ? Qt::ScrollBarAsNeeded
                                                                                      : Qt::ScrollBarAlwaysOff);
    // sizeHint() depends on the scroll area's height and on whether the dock is open, so the
    // layout around the view is told to ask again.
    updateGeometry();
    reporting_ = false;
}

// Gives a new menu that deletes itself when it closes, or null without lenses. The view is its
// parent, so a menu still open goes with the view.
QMenu* OverlayView::windowMenu()
{
    if (!sources_.lenses)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString& name : SnippetRow::names(*sources_.lenses)) {
        QString title = SnippetRow::newWindowTitle(name);
        // A single & in a menu title marks a shortcut letter and is not drawn: "Q&A" has to be
        // passed as "Q&&A" to read "Q&A". The action keeps the plain name for the lookup.
        title.replace(u'&', QStringLiteral("&&"));
        menu->addAction(title, this, [this, name] { sources_.lenses->openInNewWindow(name); });
    }
    return menu;
}

// Closed, the dock asks for no height; open, for the height report() fixed, which may be less than
// the rows need when they scroll.
QSize OverlayView::sizeHint() const
{
    if (!overlay_.expanded())
        return {width, 0};
    return {width, scroll_->height()};
}

void OverlayView::paintGround()
{
    // The panel is an opaque window (an X display without a compositor shows a see-through
    // ground black), so its content fills every pixel: the look's colour over the window colour.
    QColor ground = Palette::windowBackground().in(palette());
    // The colour underneath must be opaque, or the blend below would not describe what is seen.
    ground.setAlpha(255);
    const bool dark = Palette::schemeOf(palette()) == Palette::Scheme::dark;
    if (const std::optional<QColor> color = sources_.defaults
                                                ? DockLook::background(dark, DockLook::lightKey(*sources_.defaults),
                                                                       DockLook::darkKey(*sources_.defaults))
                                                : std::nullopt) {
        // Mixes the chosen colour over the window colour by its alpha. With alpha 0.25, a red of
        // 1.0 over a red of 0.2 gives 0.25 + 0.15 = 0.40. The result is opaque again, since
        // fromRgbF() without an alpha takes 1.
        const qreal a = color->alphaF();
        ground = QColor::fromRgbF(color->redF() * a + ground.redF() * (1 - a),
                                  color->greenF() * a + ground.greenF() * (1 - a),
                                  color->blueF() * a + ground.blueF() * (1 - a));
    }
    // Every layer of the content is filled from its palette: the scroll area's viewport, which
    // covers the column, as well as the content around it.
    for (QWidget* w : {content_, scroll_->viewport(), column_}) {
        // refresh() comes here on every change, so a layer that already has the colour is left
        // alone and gets no palette event or repaint. Both roles are set, so the layer has the
        // same colour whichever of them it is filled from.
        QPalette pal = w->palette();
        if (pal.color(QPalette::Window) == ground && pal.color(QPalette::Base) == ground && w->autoFillBackground())
            continue;
        pal.setColor(QPalette::Window, ground);
        pal.setColor(QPalette::Base, ground);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
}

// The layers hold colours set explicitly, which a change of theme does not replace, so they are
// worked out again from the new palette.
void OverlayView::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange)
        paintGround();
}

// Answers the column's layout requests with a report() one turn later, when the layout has taken
// in the change. The event is passed on, as the column still needs it. With the view as context, a
// queued call is dropped if the view is destroyed first.
bool OverlayView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == column_ && e->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(
            this, [this] { report(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, e);
}

} // namespace gui
