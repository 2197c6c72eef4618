/*
 * Shows the template groups as coloured chips and the chosen group's templates as a grid of cards.
 * A click changes no button by itself: a chip sets the gallery tab in the HubState, a card sets a
 * whole new draft, and refresh() reads both back and marks what is chosen. Nothing here listens to
 * the state, so the owner has to call refresh() after a change. The cards are rebuilt only when
 * the tab differs from the one shown, and placed again when a resize changes how many columns fit.
 */
#include "gui/mission_editor/template_gallery.h"

#include "base/agent_window/hub_state.h"
#include "base/mission_editor/mission_templates.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {

constexpr int kMinCardWidth = 170;
constexpr int kGap = 8;

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// A tab's capsule: filled with its colour when chosen, a faint wash of it otherwise.
class TabChip : public QAbstractButton {
public:
    // Keeps the tone rather than a finished colour: paintEvent() resolves it against the palette
    // of the moment, so a palette change shows at the next paint.
    TabChip(const QString& name, Palette::Tone tone, QWidget* parent) : QAbstractButton(parent), tone_(tone)
    {
        setText(name);
        setObjectName(QStringLiteral("tab-") + name);
        setCheckable(true);
        setAutoExclusive(false);
        setFont(FormLook::callout(parent, true));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        // Leaves 12 pixels at each side of the text and 5 above and below it; under the Fixed
        // policy this hint is the size the layout gives.
        return {m.horizontalAdvance(text()) + 24, m.height() + 10};
    }

protected:
    // Chosen follows the window state, never the click itself.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = tone_.in(palette());
        const QRectF r = rect();
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, isChecked() ? c : withAlpha(c, 0.12));
        p.setPen(isChecked() ? QColor(Qt::white) : c);
        p.drawText(r, Qt::AlignCenter, text());
    }

private:
    Palette::Tone tone_;
};

// One template: its tile, title and blurb on a rounded card, stroked when chosen.
class TemplateCard : public QAbstractButton {
public:
    TemplateCard(const MissionTemplate& t, Palette::Tone tone, QWidget* parent)
        : QAbstractButton(parent), tone_(tone), blurb_(t.blurb)
    {
        setObjectName(QStringLiteral("card-") + t.id);
        setText(t.title);
        setToolTip(t.blurb);
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(kMinCardWidth);
        auto* tile = new IconTile(t.icon, tone, 26, this);
        // The tile covers part of the card, so it must let the mouse through or a click on the
        // icon would not reach the button.
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        tile->move(8, 8);
        tile_ = tile;
    }
    QSize sizeHint() const override
    {
        const QFontMetrics title(FormLook::callout(this, true));
        const QFontMetrics blurb(FormLook::caption(this));
        // The taller of the 26 pixel tile and the two text lines, plus 8 pixels above and below.
        // With a title of 16 and a blurb of 13 the text needs 30, so the card is 46 high.
        const int h = std::max(26, title.height() + 1 + blurb.height()) + 16;
        return {kMinCardWidth, h};
    }

protected:
    // Empty so that a click leaves the mark alone; refresh() sets it from the draft.
    void nextCheckState() override {}
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractButton::resizeEvent(e);
        // The place given in the constructor is provisional; only here is the card's height known,
        // and the tile is centred in it.
        tile_->move(8, (height() - tile_->height()) / 2);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = tone_.in(palette());
        // Half of the 1.5 pixel stroke falls outside the path, so the path is drawn in by 0.75 to
        // keep the outline from being clipped at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, withAlpha(c, isChecked() ? 0.22 : 0.07));
        if (isChecked()) {
            p.setPen(QPen(c, 1.5));
            p.drawPath(path);
        }
        const QFont titleFont = FormLook::callout(this, true);
        const QFont blurbFont = FormLook::caption(this);
        const QFontMetrics tm(titleFont), bm(blurbFont);
        // Text starts past the margin, the tile and a gap, at 42. A card of the minimum width,
        // 170, leaves 120 pixels for it, which is why both lines are elided.
        const int x = 8 + 26 + 8;
        const int w = width() - x - 8;
        const int top = (height() - (tm.height() + 1 + bm.height())) / 2;
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(titleFont);
        p.drawText(QRect(x, top, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(text(), Qt::ElideRight, w));
        p.setFont(blurbFont);
        p.setPen(Palette::secondary().in(palette()));
        p.drawText(QRect(x, top + tm.height() + 1, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   bm.elidedText(blurb_, Qt::ElideRight, w));
    }

private:
    Palette::Tone tone_;
    QString blurb_;
    QWidget* tile_;
};

// Gives null when no group bears the name. The result points into the list groups() hands out, so
// that list has to live on after the call.
const TemplateGroup* groupNamed(const QString& name)
{
    for (const TemplateGroup& g : MissionTemplates::groups())
        if (g.name == name)
            return &g;
    return nullptr;
}

} // namespace

TemplateGallery::TemplateGallery(HubState& state, QWidget* parent)
    : FormSection(QStringLiteral("Start from"), parent), state_(state)
{
    auto* tabs = new QWidget(card());
    auto* h = new QHBoxLayout(tabs);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::small);
    for (const TemplateGroup& g : MissionTemplates::groups()) {
        auto* chip = new TabChip(g.name, g.color, tabs);
        const QString name = g.name;
        connect(chip, &QAbstractButton::clicked, this, [this, name] { state_.setGalleryTab(name); });
        h->addWidget(chip);
        chips_.append(chip);
    }
    h->addStretch(1);
    rows()->addWidget(tabs);

    auto* cards = new QWidget(card());
    grid_ = new QGridLayout(cards);
    grid_->setContentsMargins(Look::Margin::none);
    grid_->setHorizontalSpacing(kGap);
    grid_->setVerticalSpacing(kGap);
    rows()->addWidget(cards);
    // The columns follow the width the cards really get, which is known only after layout.
    cards->installEventFilter(this);
    refresh();
}

void TemplateGallery::refresh()
{
    const QString tab = state_.galleryTab();
    for (QAbstractButton* chip : chips_)
        chip->setChecked(chip->text() == tab);
    // built_ makes the first call build whatever the tab is; afterwards choosing a card only moves
    // the mark and keeps the same buttons.
    if (!built_ || shownTab_ != tab)
        buildCards();
    const std::optional<QString>& chosen = state_.draft().templateId;
    for (QAbstractButton* card : cards_) {
        // A draft without a templateId leaves every card unmarked.
        const bool on = chosen && card->objectName() == QStringLiteral("card-") + *chosen;
        if (card->isChecked() != on)
            card->setChecked(on);
        card->update();
    }
}

void TemplateGallery::buildCards()
{
    built_ = true;
    shownTab_ = state_.galleryTab();
    for (QAbstractButton* card : cards_) {
        // Not deleted at once: the click that changed the tab may still be on the stack.
        card->hide();
        grid_->removeWidget(card);
        card->deleteLater();
    }
    cards_.clear();
    const TemplateGroup* group = groupNamed(shownTab_);
    // An unknown tab shows no cards: the old ones are already gone and cards_ stays empty.
    if (!group)
        return;
    for (const MissionTemplate& t : MissionTemplates::of(*group)) {
        auto* card = new TemplateCard(t, group->color, grid_->parentWidget());
        // The handler keeps the id and looks the template up at the click, so it does not depend
        // on t outliving the loop.
        const QString id = t.id;
        connect(card, &QAbstractButton::clicked, this, [this, id] {
            // A fresh draft every time, also for the card already chosen: it starts over.
            if (const MissionTemplate* chosen = MissionTemplates::find(id))
                state_.setDraft(chosen->draft());
        });
        cards_.append(card);
    }
    // Zero matches no real column count, so placeCards() can't return early and leave the new
    // cards out of the grid.
    columns_ = 0;
    placeCards();
}

void TemplateGallery::placeCards()
{
    const int available = std::max(kMinCardWidth, grid_->parentWidget()->width());
    // n columns need 170n + 8(n - 1) pixels, so one gap is added to the width before dividing by
    // 178. A width of 526 gives 534 / 178 = 3 columns, 525 gives 2, and a container narrower than
    // one card still gets 1.
    const int columns = std::max(1, (available + kGap) / (kMinCardWidth + kGap));
    if (columns == columns_)
        return;
    columns_ = columns;
    for (QAbstractButton* card : cards_)
        grid_->removeWidget(card);
    // A grid layout keeps its columns once it has had them, so going from 3 to 2 would leave the
    // third stretching, empty, beside the cards.
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnStretch(c, 0);
    for (qsizetype i = 0; i < cards_.size(); ++i) {
        // Fills row by row: with 3 columns, card 4 lands in row 1, column 1, both counted from
        // zero.
        grid_->addWidget(cards_.at(i), int(i / columns), int(i % columns));
        cards_.at(i)->show();
    }
    for (int c = 0; c < columns; ++c)
        grid_->setColumnStretch(c, 1);
}

bool TemplateGallery::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event is passed on to the base class, so the container still handles its
    // own resize.
    if (watched == grid_->parentWidget() && event->type() == QEvent::Resize)
        placeCards();
    return FormSection::eventFilter(watched, event);
}
