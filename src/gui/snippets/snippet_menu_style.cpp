/*
 * Draws snippet rows in menus as two columns, name with dimmed summary on the left and trigger on
 * the right. start() installs an application-wide filter that calls styleItems() when a menu is
 * shown or its actions change. styleItems() measures the rows and leaves the widths and the tab
 * stop as properties on the menu; RowStyle reads them back when Qt asks for a row's size or paints
 * it. drawRow() does the painting both there and in render(), which writes a picture of the menu
 * to a file.
 */
#include "gui/snippets/snippet_menu_style.h"

#include "base/snippets/snippet_menu_title.h"
#include "gui/shell/look.h"
#include "gui/shell/menu_view.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

#include <cmath>

namespace gui {
namespace SnippetMenuStyle {

namespace {

// The widest left part and trigger measured so far, and whether a row went or changed since
// (then the next styling measures every row again).
constexpr const char* widestLeftProperty = "zephleSnippetWidestLeft";
constexpr const char* widestTriggerProperty = "zephleSnippetWidestTrigger";
constexpr const char* remeasureProperty = "zephleSnippetRemeasure";

// One flag for all menus: while any menu is being styled, every other call of styleItems() returns
// at once.
bool styling = false;

bool candidate(const QAction* a) { return !a->isSeparator() && SnippetMenuTitle::candidate(a->text()); }

SnippetTitleParts partsOf(const QString& actionText) { return SnippetMenuTitle::parts(shownText(actionText)); }

// Where a menu row's text begins, as the platform style lays it out: the item's frame, the
// check and icon column, and its margin.
double textLeft(const QStyleOptionMenuItem& mi)
{
    // For a row 22 high with 16 wide icons the column is max(17, 21) = 21 and text starts at x +
    // 26; at height 30 it is 23 and text starts at x + 28.
    const int checkColumn = std::max(int(mi.rect.height() * 0.79), std::max(mi.maxIconWidth, 21));
    return mi.rect.x() + 2 + checkColumn + 3;
}

// Draws the styled rows of the menus it is set on; every other item is the platform style's.
class RowStyle final : public QProxyStyle {
public:
    explicit RowStyle(QStyle* base) : QProxyStyle(base) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // The property is present only after styleItems() found snippet rows in this menu; without
        // it there is no column to align to and the platform style draws the row.
        const QVariant tabStop = widget ? widget->property(tabStopProperty) : QVariant();
        if (element != CE_MenuItem || !mi || mi->menuItemType != QStyleOptionMenuItem::Normal
            || !SnippetMenuTitle::candidate(mi->text) || !tabStop.isValid()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The ground and the highlight as the platform draws them, then the two columns.
        QStyleOptionMenuItem ground(*mi);
        // With its text gone the platform style paints the row's background and highlight but no
        // title, which would otherwise lie under the two columns.
        ground.text.clear();
        QProxyStyle::drawControl(element, &ground, painter, widget);
        const bool enabled = mi->state & State_Enabled;
        const bool selected = enabled && (mi->state & State_Selected);
        Colors colors;
        if (selected) {
            colors.text = mi->palette.color(QPalette::HighlightedText);
            // The usual grey is chosen for the menu's ground, so on the highlight the dim colour
            // is the highlighted text at 75 percent.
            colors.dim = colors.text;
            colors.dim.setAlphaF(0.75f);
        } else {
            colors.text = enabled ? mi->palette.color(QPalette::Text) : Look::secondary(mi->palette);
            colors.dim = Look::secondary(mi->palette);
        }
        const double left = textLeft(*mi);
        const QRectF box(left, mi->rect.y(), mi->rect.right() - left, mi->rect.height());
        drawRow(*painter, box, partsOf(mi->text), tabStop.toDouble(), mi->font, colors);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (type == CT_MenuItem && mi && widget && SnippetMenuTitle::candidate(mi->text)) {
            // The menu adds its widest trigger itself; the gap goes between the columns.
            const double widest = widget->property(widestLeftProperty).toDouble();
            // Every snippet row asks for the same width, based on the widest left part and not its
            // own, so the columns line up. The height stays as Qt measured it.
            const QSize contents(int(std::ceil(widest + SnippetMenuTitle::gap)), size.height());
            return QProxyStyle::sizeFromContents(type, option, contents, widget);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
};

// One style serves all menus, and styleItems() compares against it to see whether a menu already
// has it. It belongs to the application and is made again should it have been destroyed.
QStyle* rowStyle()
{
    static QPointer<QStyle> made;
    if (!made) {
        // QProxyStyle takes ownership of its base, so it gets a fresh style of the same name
        // instead of the application's own. Fusion steps in when the factory knows no such name.
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        if (!base)
            base = QStyleFactory::create(QStringLiteral("Fusion"));
        made = new RowStyle(base);
        made->setParent(qApp);
    }
    return made;
}

// Installed on the application, the filter sees the events of all its objects, so it looks at the
// event type before casting to QMenu.
class Watcher final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                // The row that went or changed may have been the widest, and a stored maximum
                // cannot shrink without measuring all rows again. After a removal that waits until
                // the next styling, at the latest when the menu is shown.
                menu->setProperty(remeasureProperty, true);
                if (event->type() == QEvent::ActionChanged)
                    styleItems(menu);
            }
            break;
        case QEvent::ActionAdded:
        case QEvent::Show:
            if (auto* menu = qobject_cast<QMenu*>(watched))
                styleItems(menu);
            break;
        default:
            break;
        }
        // Events are only observed; each goes on to its receiver.
        return false;
    }
};

} // namespace

// The title recorded at styling must equal the present text, so an action whose text changes
// counts as unstyled without anything being reset.
bool styled(const QAction* action)
{
    return candidate(action) && action->property(styledTitleProperty).toString() == action->text();
}

// Calls after the first do nothing. A call before the application object exists has no effect
// either, and can be repeated later.
void start()
{
    static Watcher* watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new Watcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

// Measures a menu's snippet rows and stores the results on the menu, without going into submenus.
// Normally only new rows are measured against the stored maxima; a removed or changed row, or a
// menu without a tab stop, makes it start from zero.
void styleItems(QMenu* menu)
{
    // The restyle's own changes start no restyle of their own.
    if (styling || !menu)
        return;
    QList<QAction*> rows;
    bool allStyled = true;
    for (QAction* a : menu->actions())
        if (candidate(a)) {
            rows.append(a);
            allStyled = allStyled && styled(a);
        }
    const bool remeasure = menu->property(remeasureProperty).toBool() || !menu->property(tabStopProperty).isValid();
    if (rows.isEmpty()) {
        // An invalid value removes the property, so painting falls back to the platform style and
        // the next snippet row added causes a full measurement.
        menu->setProperty(tabStopProperty, QVariant());
        return;
    }
    if (allStyled && !remeasure)
        return;
    styling = true;
    const QFontMetricsF fm(menu->font());
    // With 120 and 40 stored, an added row measuring 90 and 55 gives 120 and 55, and no other row
    // is measured.
    double widestLeft = remeasure ? 0 : menu->property(widestLeftProperty).toDouble();
    double widestTrigger = remeasure ? 0 : menu->property(widestTriggerProperty).toDouble();
    for (QAction* a : rows) {
        if (!remeasure && styled(a))
            continue;
        const SnippetTitleParts parts = partsOf(a->text());
        widestLeft = std::max(widestLeft, fm.horizontalAdvance(parts.left));
        widestTrigger = std::max(widestTrigger, fm.horizontalAdvance(parts.trigger));
        // From here styled() holds for this action, until its text changes.
        a->setProperty(styledTitleProperty, a->text());
    }
    menu->setProperty(widestLeftProperty, widestLeft);
    menu->setProperty(widestTriggerProperty, widestTrigger);
    // Computed after the loop because it depends on the widest of both columns, which any row may
    // have raised.
    menu->setProperty(tabStopProperty, SnippetMenuTitle::tabStop(widestLeft, widestTrigger));
    menu->setProperty(remeasureProperty, false);
    if (menu->style() != rowStyle())
        menu->setStyle(rowStyle());
    menu->update();
    styling = false;
}

// Styles the menu and then each submenu at any depth; a null menu is ignored.
void style(QMenu* menu)
{
    if (!menu)
        return;
    styleItems(menu);
    for (QAction* a : menu->actions())
        if (QMenu* sub = a->menu<QMenu*>())
            style(sub);
}

// Paints the name, the summary straight after it, and the trigger with its right edge at the tab
// stop, which is measured from the box's left. With the box at 26, a tab stop of 200 and a trigger
// 40 wide, the trigger covers 186 to 226. The painter's state is put back at the end.
void drawRow(QPainter& p, const QRectF& box, const SnippetTitleParts& parts, double tabStop, const QFont& font,
             const Colors& colors)
{
    p.save();
    // Intersecting keeps the clip the caller already set, and long text ends at the box.
    p.setClipRect(box, Qt::IntersectClip);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    double x = box.left();
    p.setPen(colors.text);
    p.drawText(QRectF(x, box.top(), box.width(), box.height()), flags | Qt::AlignLeft, parts.name);
    x += fm.horizontalAdvance(parts.name);
    p.setPen(colors.dim);
    // The summary starts where the name ends; its width stops at 0 when the name alone fills the
    // box.
    if (!parts.summary.isEmpty())
        p.drawText(QRectF(x, box.top(), std::max(0.0, box.right() - x), box.height()), flags | Qt::AlignLeft,
                   SnippetMenuTitle::enSpace + parts.summary);
    if (!parts.trigger.isEmpty()) {
        const double right = box.left() + tabStop;
        const double width = fm.horizontalAdvance(parts.trigger);
        p.drawText(QRectF(right - width, box.top(), width, box.height()), flags | Qt::AlignRight, parts.trigger);
    }
    p.restore();
}

// Finds the menu by its visible title. The result is null without a bar, without such an entry, or
// when that entry has no menu.
QMenu* snippetsMenu(const QMenuBar* bar)
{
    if (!bar)
        return nullptr;
    for (QAction* a : bar->actions())
        if (shownText(a->text()) == QLatin1String("Snippets"))
            return a->menu<QMenu*>();
    return nullptr;
}

// Writes a PNG of the menu drawn twice side by side, on a light and on a dark panel. False means
// there was no such menu or the file could not be saved.
bool render(const QMenuBar* bar, const QString& path)
{
    QMenu* menu = snippetsMenu(bar);
    if (!menu)
        return false;
    // Must come first: it sets the tab stop read below and makes styled() true for the snippet
    // rows. It styles the real menu, not a copy.
    style(menu);
    struct Row {
        std::optional<SnippetTitleParts> parts;
        QString plain;
    };
    const QFont font = menu->font();
    const QFontMetricsF fm(font);
    const double tabStop = menu->property(tabStopProperty).toDouble();
    QList<Row> rows;
    double widest = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (styled(a)) {
            rows.append({partsOf(a->text()), {}});
            widest = std::max(widest, tabStop);
        } else {
            const QString plain = (a->isChecked() ? QStringLiteral("✓ ") : QString()) + shownText(a->text());
            rows.append({std::nullopt, plain});
            widest = std::max(widest, fm.horizontalAdvance(plain));
        }
    }
    // A widest row of 300.4 and 10 rows give w = 329 and h = 232. The image is then 718 by 272:
    // two panels with 20 around and between them.
    const int w = int(std::ceil(widest)) + 28;
    const int h = int(rows.size()) * 22 + 12;
    QImage image(2 * w + 60, h + 40, QImage::Format_RGB32);
    image.fill(QColor::fromRgbF(0.55f, 0.55f, 0.55f));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    struct Panel {
        double x;
        QColor fill;
        Colors colors;
    };
    const Panel panels[] = {
        {20, QColor::fromRgbF(0.96f, 0.96f, 0.96f), {QColor(0, 0, 0, 217), QColor(0, 0, 0, 128)}},
        {w + 40.0, QColor::fromRgbF(0.17f, 0.17f, 0.17f), {QColor(255, 255, 255, 217), QColor(255, 255, 255, 128)}},
    };
    const double top = image.height() - 20 - h;
    for (const Panel& panel : panels) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(panel.x, top, w, h), 10, 10);
        p.fillPath(shape, panel.fill);
        for (qsizetype k = 1; k <= rows.size(); ++k) {
            // Rows are 22 apart and inset 14 on both sides; the first starts 3 below the panel's
            // top, the second 25.
            const QRectF box(panel.x + 14, top + 22.0 * k + 3 - 22, w - 28, 22);
            const Row& row = rows[k - 1];
            if (row.parts) {
                drawRow(p, box, *row.parts, tabStop, font, panel.colors);
            } else {
                p.setFont(font);
                p.setPen(panel.colors.text);
                p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, row.plain);
            }
        }
    }
    // Painting has to be finished before the image is written.
    p.end();
    return image.save(path, "PNG");
}

} // namespace SnippetMenuStyle
} // namespace gui
