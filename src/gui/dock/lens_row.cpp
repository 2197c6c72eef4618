/*
 * Opens a menu of snippets under the tile and emits the chosen one's text. The menu is filled
 * again each time it is about to show, so it follows the store without listening to it. Both the
 * text and the edit action are looked up once more at the moment of choice, since either may have
 * changed while the menu was open.
 */
#include "gui/dock/lens_row.h"
#include "gui/shell/shown.h"

#include "base/dock/dock_owners.h"
#include "base/dock/dock_rows.h"
#include "base/dock/snippet_row.h"
#include "base/snippets/lens_store.h"
#include "gui/dock/dock_row.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QMenu>

namespace gui {

// The store is held by reference and the owners by plain pointer, so both must outlive the row;
// the owners may be null.
LensRow::LensRow(const LensStore& lenses, DockOwners* owners, platform::Defaults* defaults, QWidget* parent)
    : TileButton(12, Palette::snippets(), defaults, parent), lenses_(lenses), owners_(owners), menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("snippetRow"));
    setFixedSize(DockRows::rowWidth, DockRow::height);
    setFont(Look::font(font(), Look::Text::callout, QFont::Medium));
    Shown::setToolTip(this, SnippetRow::tooltip);
    setAccessibleName(QStringLiteral("Snippets"));
    connect(menu_, &QMenu::aboutToShow, this, &LensRow::fillMenu);
    // popup returns at once, and it emits aboutToShow first, so the menu is filled before it
    // appears just below the tile.
    connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

void LensRow::fillMenu()
{
    menu_->clear();
    for (const SnippetRow::Item& item : SnippetRow::items(lenses_)) {
        QString title = item.title;
        // A single ampersand in a menu title marks a shortcut key; doubled, "R&D" becomes "R&&D"
        // and shows as "R&D".
        title.replace(u'&', QStringLiteral("&&"));
        // The name is copied into the handler, because the item is gone when the loop ends.
        QAction* row = menu_->addAction(Symbols::icon(item.symbol), title, this, [this, name = item.name] {
            // A snippet gone since the menu was built pastes nothing.
            if (const auto text = lenses_.expansion(name))
                emit snippetChosen(*text);
        });
        // An unreadable snippet stays listed but cannot be chosen.
        row->setEnabled(item.readable);
    }
    menu_->addSeparator();
    if (owners_ && owners_->editSnippets())
        menu_->addAction(SnippetRow::editTitle, this, [this] {
            if (owners_ && owners_->editSnippets())
                owners_->editSnippets()(lenses_);
        });
}

void LensRow::paintFace(QPainter& p, const QRectF& r)
{
    DockRow::paintRow(p, r, QStringLiteral("text.quote"), Palette::snippets().in(palette()), QStringLiteral("Snippets"),
                      font(), palette().color(QPalette::WindowText));
}

} // namespace gui
