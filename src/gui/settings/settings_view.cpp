/*
 * Shows the settings panes, with a searchable sidebar beside a scroll area holding the selected
 * one. SettingsNav holds the selection and the search text: the widgets write to it and the view
 * follows its signals, so a pane chosen elsewhere takes the same path as a click. Changes in the
 * watched sources pass through later() to redraw(), which drops the stored panes and builds the
 * shown one again. A plain switch calls showPane(false), which prefers a hidden pane from kept_,
 * put there by warm() or by an earlier switch. The shown pane belongs to the scroll area and is
 * not in kept_, so dropKept() leaves it alone.
 */
#include "gui/settings/settings_view.h"

#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/highlight/highlighter.h"
#include "base/live/voice_agent.h"
#include "base/look/appearance.h"
#include "base/phone/icloud_pair.h"
#include "base/settings/settings_nav.h"
#include "base/settings/usps_keys_model.h"
#include "base/shell/features.h"
#include "base/shell/location.h"
#include "base/shell/mac_access.h"
#include "base/shell/shell_settings.h"
#include "base/snippets/expander.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/whisper.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_inbox.h"
#include "gui/settings/settings_panes.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "platform/defaults.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace gui {

namespace {

// Holds the pane's number on a sidebar row. Gap rows carry no value here, which is how the
// selection handler and markSelected() tell them from panes.
constexpr int paneRole = Qt::UserRole + 1;

QIcon tileIcon(SettingsPane pane, const QPalette& palette)
{
    // Drawn once per pane and scheme: a tile paints its symbol from the icon theme.
    static QHash<int, QIcon> kept;
    // Two slots per pane, the odd one for the dark scheme: pane 3 is kept under 6 when light and 7
    // when dark, so a change of scheme never returns the other scheme's icon.
    const int key = int(pane) * 2 + (Palette::schemeOf(palette) == Palette::Scheme::dark ? 1 : 0);
    if (const auto it = kept.constFind(key); it != kept.constEnd())
        return *it;
    QIcon icon;
    // One 20-pixel and one 40-pixel drawing, both painted in 20-point coordinates because the
    // ratio is set before the painter opens. QIcon then picks the one that suits the screen.
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap px(QSize(20, 20) * dpr);
        px.setDevicePixelRatio(dpr);
        px.fill(Qt::transparent);
        QPainter p(&px);
        IconTile::paint(p, QRectF(0, 0, 20, 20), SettingsPanes::icon(pane), SettingsPanes::color(pane).in(palette));
        icon.addPixmap(px);
    }
    kept.insert(key, icon);
    return icon;
}

} // namespace

SettingsView::SettingsView(SettingsSources sources, SettingsNav& nav, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), nav_(nav)
{
    setMinimumSize(minimum);
    auto* split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);

    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("settingsSidebar"));
    side->setFixedWidth(sidebarWidth);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(Look::Margin::tight);
    sideColumn->setSpacing(Look::Space::small);
    search_ = new QLineEdit(side);
    search_->setObjectName(QStringLiteral("settingsSearch"));
    Shown::setPlaceholder(search_, QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    // Filled before textChanged is connected below, so restoring the search does not write it back
    // to nav_.
    search_->setText(nav_.search());
    sideColumn->addWidget(search_);
    sidebar_ = new QListWidget(side);
    sidebar_->setObjectName(QStringLiteral("settingsPanes"));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(20, 20));
    sidebar_->setSpacing(1);
    sidebar_->setAttribute(Qt::WA_MacShowFocusRect, false);
    sideColumn->addWidget(sidebar_, 1);
    split->addWidget(side);
    split->addWidget(Look::divider(this));
    // The divider is drawn across; the split wants it upright.
    if (auto* line = qobject_cast<QFrame*>(split->itemAt(1)->widget()))
        line->setFrameShape(QFrame::VLine);

    auto* detail = new QWidget(this);
    auto* detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(0, Look::Space::large, 0, 0);
    detailColumn->setSpacing(0);
    title_ = new QLabel(detail);
    title_->setObjectName(QStringLiteral("settingsTitle"));
    title_->setFont(Look::font(font(), Look::Text::title3, QFont::DemiBold));
    title_->setContentsMargins(Look::Margin::page.left(), 0, 0, Look::Space::small);
    detailColumn->addWidget(title_);
    scroll_ = new QScrollArea(detail);
    scroll_->setObjectName(QStringLiteral("settingsDetail"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Rows wrap to the width; nothing scrolls sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailColumn->addWidget(scroll_, 1);
    split->addWidget(detail, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { nav_.setSearch(text); });
    // Return opens the first pane the search found; the typing itself never moves the pane.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        for (const SettingsPanes::Group& g : listedGroups())
            if (!g.panes.isEmpty()) {
                nav_.setPane(g.panes.first());
                return;
            }
    });
    connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // filling_ mutes the changes fillSidebar() and markSelected() make themselves; without it,
        // clearing or refilling the list would be taken for the user choosing a pane.
        if (filling_ || !item || !item->data(paneRole).isValid())
            return;
        nav_.setPane(SettingsPane(item->data(paneRole).toInt()));
    });
    connect(&nav_, &SettingsNav::searchChanged, this, [this] {
        // When the change came from typing the texts already match, and setting the text again
        // would throw the cursor to the end of the field.
        if (search_->text() != nav_.search())
            search_->setText(nav_.search());
        fillSidebar();
    });
    connect(&nav_, &SettingsNav::paneChanged, this, [this] {
        // Read before showPane() overwrites shown_, so the keys are made fresh only on arriving at
        // the tracking pane, not when it is announced again while shown.
        const SettingsPane was = shown_;
        markSelected();
        showPane(false);
        if (shown_ == SettingsPane::tracking && was != SettingsPane::tracking)
            ctx_.freshUsps();
    });
    watch();
    redraw();
}

// Ties each source that is present to later(); an absent one is null and is skipped. It runs once,
// from the constructor, so a pointer filled into sources_ afterwards would not be watched. Several
// signals firing together cost one redraw, because later() merges them.
void SettingsView::watch()
{
    connect(&labs_, &LabsState::versionChanged, this, [this] { later(); });
    if (sources_.defaults)
        connect(sources_.defaults, &platform::Defaults::changed, this, [this] { later(); });
    if (sources_.features) {
        connect(sources_.features, &Features::versionChanged, this, [this] { later(); });
        connect(sources_.features, &Features::wendlePreviewChanged, this, [this] { later(); });
    }
    if (sources_.overlay)
        connect(sources_.overlay, &Overlay::changed, this, [this] { later(); });
    if (sources_.highlighter)
        connect(sources_.highlighter, &Highlighter::changed, this, [this] { later(); });
    if (sources_.expander)
        connect(sources_.expander, &Expander::changed, this, [this] { later(); });
    if (sources_.expander) {
        connect(sources_.expander, &Expander::trustedChanged, this, [this] { later(); });
        connect(sources_.expander, &Expander::enabledChanged, this, [this] { later(); });
    }
    if (sources_.agents)
        connect(sources_.agents, &AgentStore::modeChanged, this, [this] { later(); });
    if (sources_.voiceAgent)
        connect(sources_.voiceAgent, &VoiceAgent::changed, this, [this] { later(); });
    if (sources_.voice)
        connect(sources_.voice, &DesktopVoice::settingsChanged, this, [this] { later(); });
    if (sources_.whisper)
        connect(sources_.whisper, &Whisper::stateChanged, this, [this] { later(); });
    if (sources_.appearance)
        connect(sources_.appearance, &Appearance::modeChanged, this, [this] { later(); });
    if (sources_.telegram)
        connect(sources_.telegram, &Telegram::changed, this, [this] { later(); });
    if (sources_.inbox)
        connect(sources_.inbox, &TelegramInbox::paired, this, [this] { later(); });
    // The pairing code row shows the code in force, and a new one when it is replaced.
    if (sources_.inbox)
        connect(sources_.inbox, &TelegramInbox::pairingChanged, this, [this] { later(); });
    if (sources_.icloud)
        connect(sources_.icloud, &ICloudPair::changed, this, [this] { later(); });
    if (sources_.location) {
        connect(sources_.location, &Location::statusChanged, this, [this] { later(); });
        connect(sources_.location, &Location::placeChanged, this, [this] { later(); });
        connect(sources_.location, &Location::shareChanged, this, [this] { later(); });
    }
    if (sources_.macAccess) {
        connect(sources_.macAccess, &MacAccess::calendarChanged, this, [this] { later(); });
        connect(sources_.macAccess, &MacAccess::mailNoteChanged, this, [this] { later(); });
    }
}

// Asks for a redraw on the next turn of the event loop. due_ merges requests: three signals in one
// turn start one timer and cause one draw. Waiting also lets a control's own handler return before
// its pane is deleted, which redrawing straight from the signal would not.
void SettingsView::later()
{
    // A closed window draws nothing: it reads everything again when it shows.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    if (due_)
        return;
    due_ = true;
    QTimer::singleShot(0, this, [this] {
        // redrawNow() or a showing window may have drawn since the timer was set; due_ is then
        // false and this turn has nothing left to do.
        if (due_)
            redraw();
    });
}

void SettingsView::redrawNow() { redraw(); }

void SettingsView::redraw()
{
    // Both flags are cleared before drawing, so a change announced during the draw can ask for
    // another one instead of being swallowed.
    due_ = false;
    stale_ = false;
    // What moved may show in any pane: those drawn before are drawn again when shown.
    dropKept();
    fillSidebar();
    showPane(true);
    warmLater();
}

// Applies the search to the panes this edition has, counting the chief setting as off when there
// are no defaults. The sidebar and the Return key both use it, so Return opens the first pane that
// is listed.
QList<SettingsPanes::Group> SettingsView::listedGroups() const
{
    const bool chief = sources_.defaults && shell_settings::chief.get(*sources_.defaults);
    return SettingsPanes::filtered(SettingsPanes::groups(sources_.edition, chief), nav_.search());
}

// Rebuilds the rows from listedGroups(), marking nav_'s pane in bold. Needed when the list itself
// may differ, after a search or a redraw; a mere change of selection goes to markSelected().
void SettingsView::fillSidebar()
{
    const QList<SettingsPanes::Group> groups = listedGroups();
    filling_ = true;
    const bool hadFocus = sidebar_->hasFocus();
    sidebar_->clear();
    const SettingsPane selected = nav_.shownPane();
    QListWidgetItem* current = nullptr;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0) {
            // Sections are told apart by a gap, as they carry no header.
            auto* gap = new QListWidgetItem(sidebar_);
            // Without flags the gap can be neither clicked nor reached with the arrow keys.
            gap->setFlags(Qt::NoItemFlags);
            gap->setSizeHint(QSize(1, Look::Space::roomy));
        }
        for (SettingsPane p : groups[g].panes) {
            auto* item = new QListWidgetItem(tileIcon(p, palette()), Shown::words(SettingsPanes::title(p)), sidebar_);
            item->setData(paneRole, int(p));
            item->setSizeHint(QSize(1, 30));
            QFont f = font();
            f.setBold(p == selected);
            item->setFont(f);
            if (p == selected)
                current = item;
        }
    }
    // A selected pane the sidebar does not list stays shown with no row selected.
    sidebar_->setCurrentItem(current);
    if (!current)
        sidebar_->clearSelection();
    filling_ = false;
    if (hadFocus)
        sidebar_->setFocus();
}

// Moves the bold face and the current row without rebuilding the list. A click can lead here while
// the list is still reporting its change of row, so the items must stay alive; fillSidebar() would
// delete them.
void SettingsView::markSelected()
{
    const SettingsPane selected = nav_.shownPane();
    filling_ = true;
    QListWidgetItem* current = nullptr;
    for (int i = 0; i < sidebar_->count(); ++i) {
        QListWidgetItem* item = sidebar_->item(i);
        if (!item->data(paneRole).isValid())
            continue;
        const bool is = SettingsPane(item->data(paneRole).toInt()) == selected;
        QFont f = item->font();
        f.setBold(is);
        item->setFont(f);
        if (is)
            current = item;
    }
    sidebar_->setCurrentItem(current);
    if (!current)
        sidebar_->clearSelection();
    filling_ = false;
}

void SettingsView::warmLater()
{
    // At most one warming turn is queued, however many callers ask; the flag drops before warm()
    // runs so that warm() can queue the next.
    if (warming_)
        return;
    warming_ = true;
    QTimer::singleShot(0, this, [this] {
        warming_ = false;
        warm();
    });
}

void SettingsView::warm()
{
    // One pane per turn of the event loop while the window is open and idle, so a switch to a
    // pane the user has not opened yet only shows it.
    if (!isVisible() || due_)
        return;
    const bool chief = sources_.defaults && shell_settings::chief.get(*sources_.defaults);
    for (SettingsPane p : SettingsPanes::visible(sources_.edition, chief)) {
        // Skips what is on screen, what is already stored, and the Toolbox, which is built only
        // when opened. Once no other pane is left the loop ends without queueing a turn, and the
        // warming stops.
        if (p == shown_ || p == SettingsPane::toolbox || kept_.contains(int(p)))
            continue;
        // Parented to the view, so it is owned and stays inside the window while it waits; the
        // scroll area takes it over when it is shown.
        QWidget* w = paneContent(p, ctx_, this);
        w->hide();
        // showPane() reads this property to recognise the pane on screen and to file it in kept_
        // when it is put away, so every pane made here or there must carry it.
        w->setProperty("pane", int(p));
        kept_.insert(int(p), w);
        warmLater();
        return;
    }
}

void SettingsView::dropKept()
{
    // The pointers are guarded: a pane already destroyed reads as null, and deleting null does
    // nothing.
    for (const QPointer<QWidget>& w : std::as_const(kept_))
        delete w.data();
    kept_.clear();
}

// Brings nav_'s pane on screen by one of three ways: leave it, take it back from kept_, or build
// it. Focus and scroll position are read first, since removing the old pane loses both.
void SettingsView::showPane(bool changed)
{
    shown_ = nav_.shownPane();
    Shown::setText(title_, SettingsPanes::title(shown_));
    // What had the keyboard and how far the pane was scrolled come back after the new draw.
    const QWidget* focused = QApplication::focusWidget();
    const QString focusName
        = content_ && focused && content_->isAncestorOf(focused) ? focused->objectName() : QString();
    // On the first draw content_ is null, so this is false and putAway() finds no widget to store.
    const bool samePane = content_ && content_->property("pane").toInt() == int(shown_);
    const int scrolled = samePane ? scroll_->verticalScrollBar()->value() : 0;
    // The Toolbox pane is a view of its own, over its own model: it is not drawn anew.
    if (samePane && (shown_ == SettingsPane::toolbox || !changed))
        return;
    // The pane going away waits, hidden, for a switch back while nothing it shows has moved.
    auto putAway = [this] {
        // takeWidget() hands ownership to the caller, so the pane needs a new parent at once.
        // setWidget() without it would delete the old pane.
        if (QWidget* old = scroll_->takeWidget()) {
            old->hide();
            old->setParent(this);
            kept_.insert(old->property("pane").toInt(), old);
        }
    };
    if (!changed) {
        // take() also removes the entry, keeping the shown pane out of kept_. A pane not stored
        // gives a null pointer, and the code falls through to building it.
        if (QPointer<QWidget> again = kept_.take(int(shown_)); again) {
            putAway();
            scroll_->setWidget(again);
            again->show();
            content_ = again;
            return;
        }
    }
    QWidget* next = paneContent(shown_, ctx_, nullptr);
    next->setProperty("pane", int(shown_));
    // Every redraw comes on its own turn or from the sidebar, never from inside the old pane,
    // so it can go at once.
    if (samePane)
        delete scroll_->takeWidget();
    else
        putAway();
    scroll_->setWidget(next);
    content_ = next;
    // Set after setWidget(), as the bar's range follows the widget in place. A different pane
    // starts at the top, because scrolled is only used for the same one.
    if (samePane)
        scroll_->verticalScrollBar()->setValue(scrolled);
    // The new control is found by object name, as the old one is gone. Without the check, a null
    // name would make findChild() match any child and focus would jump to it.
    if (!focusName.isEmpty())
        if (auto* again = next->findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs before the redraw, so that a stale pane is drawn with the refreshed access.
    if (sources_.refreshAccess)
        sources_.refreshAccess();
    // stale_ means later() was called while the window was hidden. Otherwise the pane still holds,
    // and only the warming, which stops while hidden, has to resume.
    if (stale_)
        redraw();
    else
        warmLater();
    if (shown_ == SettingsPane::tracking)
        ctx_.freshUsps();
    // The sidebar takes the keyboard each time the window shows.
    sidebar_->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace gui
