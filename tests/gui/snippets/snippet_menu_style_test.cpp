// The styling of menus that list snippets: which rows it takes, the shared trigger column, and
// what the two-panel picture draws, pixel by pixel.
#include "gui/snippets/snippet_menu_style.h"
#include "base/shell/menu_item.h"
#include "base/snippets/snippet_menu_title.h"
#include "gui/shell/menu_view.h"

#include <QAction>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace S = gui::SnippetMenuStyle;

MenuItem row(const QString& name, const QString& summary, const QString& trigger)
{
    return MenuItem::button("snippet:" + name, SnippetMenuTitle::title(name, summary, trigger), [] {});
}

// Adds the two rows the style must pass over: a separator, and a button whose title has no tab.
// Two snippets therefore give four actions, the snippets at 0 and 1.
QList<MenuItem> rows(const QList<MenuItem>& snippets)
{
    QList<MenuItem> out = snippets;
    out << MenuItem::separator() << MenuItem::button("snippets.edit", "Edit snippets…", [] {});
    return out;
}

// Measures the menu apart from the style, so the expected column does not come from the value
// under test. The widest left part and the widest trigger are found separately and may belong to
// different rows; with no candidate row the result is 0.
double widest(const QMenu& menu, bool trigger)
{
    const QFontMetricsF fm(menu.font());
    double w = 0;
    for (const QAction* a : menu.actions())
        if (SnippetMenuTitle::candidate(a->text())) {
            const SnippetTitleParts p = SnippetMenuTitle::parts(gui::shownText(a->text()));
            w = std::max(w, fm.horizontalAdvance(trigger ? p.trigger : p.left));
        }
    return w;
}

TEST(SnippetMenuStyle, EverySnippetRowOfAMenuIsStyledAsItIsBuilt)
{
    // Called before the menu is filled. Nothing below styles the menu by hand, so the styling has
    // to follow from the rows being added.
    S::start();
    QMenu menu;
    gui::fillMenu(&menu, rows({row("review", "Check the code", ";review"), row("sig", "", ";sig")}));
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(S::styled(actions[0]));
    EXPECT_TRUE(S::styled(actions[1]));
    EXPECT_FALSE(S::styled(actions[2])) << "a separator";
    EXPECT_FALSE(S::styled(actions[3])) << "a row without a tab";
    // The column's edge is the widest left part, a gap of 28 and the widest trigger, rounded up:
    // 120.4 + 28 + 40.3 = 188.7 gives 189.
    EXPECT_EQ(menu.property(S::tabStopProperty).toDouble(), std::ceil(widest(menu, false) + 28 + widest(menu, true)));

    // One wider row restyles the menu and moves the column; a changed title is styled again.
    const double before = menu.property(S::tabStopProperty).toDouble();
    // `actions` is a copy taken before this insertion, so actions[1] below is still the "sig" row.
    // The menu is the new action's parent and deletes it.
    menu.insertAction(actions[2], new QAction(SnippetMenuTitle::title("a-much-longer-snippet-name",
                                                                      "with a long summary", ";longtrigger"),
                                              &menu));
    EXPECT_GT(menu.property(S::tabStopProperty).toDouble(), before);
    EXPECT_EQ(menu.property(S::tabStopProperty).toDouble(), std::ceil(widest(menu, false) + 28 + widest(menu, true)));
    actions[1]->setText(SnippetMenuTitle::title("sig", "", ";s"));
    EXPECT_TRUE(S::styled(actions[1]));
}

TEST(SnippetMenuStyle, AMenuWithoutSnippetRowsIsLeftAlone)
{
    S::start();
    QMenu menu;
    gui::fillMenu(&menu, {MenuItem::button("a", "Settings…", [] {}), MenuItem::separator()});
    EXPECT_FALSE(menu.property(S::tabStopProperty).isValid());
    EXPECT_FALSE(S::styled(menu.actions()[0]));
}

// The constructor runs the whole path from rows to pixels, and the tests only read the fields.
// `menu` is a child of `bar`, which deletes it.
struct Rendered {
    QTemporaryDir dir;
    QMenuBar bar;
    QMenu* menu = new QMenu(gui::actionText("Snippets"), &bar);
    QImage image;

    explicit Rendered(const QList<MenuItem>& snippets)
    {
        S::start();
        gui::fillMenu(menu, rows(snippets));
        bar.addMenu(menu);
        const QString path = dir.filePath("menu.png");
        EXPECT_TRUE(S::render(&bar, path));
        image.load(path);
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    // Two panels of equal width, with 20 pixels before, between and after them: a picture 460 wide
    // gives (460 - 60) / 2 = 200.
    int width() const { return (image.width() - 60) / 2; }
    double tabStop() const { return menu->property(S::tabStopProperty).toDouble(); }
};

TEST(SnippetMenuStyle, ThePictureHasALightAndADarkPanel)
{
    Rendered r({row("review", "Check the code", ";review"), row("sig", "", ";sig")});
    ASSERT_FALSE(r.image.isNull());
    const int rowsShown = 3; // two snippets and "Edit snippets…"; the separator is not drawn
    EXPECT_EQ(r.image.height(), rowsShown * 22 + 12 + 40);
    EXPECT_EQ(r.width(), int(std::ceil(r.tabStop())) + 28) << "the styled rows are the widest";
    EXPECT_EQ(QColor(r.image.pixel(2, 2)), QColor(140, 140, 140));
    // With a height of 118 this samples y = 93, below the last row, which ends at 23 + 66 = 89, so
    // no letter can touch the pixel.
    EXPECT_EQ(QColor(r.image.pixel(30, r.image.height() - 25)), QColor(245, 245, 245)) << "the light panel";
    EXPECT_EQ(QColor(r.image.pixel(r.width() + 50, r.image.height() - 25)), QColor(43, 43, 43)) << "the dark panel";

    // In the light panel's first row the trigger ends at the shared column's edge.
    const int top = 20 + 3, left = 20 + 14;
    // Stays -1 if nothing dark is found, which fails the check below. The limit of 200 passes over
    // the panel's 245 and the faintest edges of the letters.
    int rightmost = -1;
    for (int y = top; y < top + 22; ++y)
        for (int x = left; x < 20 + r.width() - 14; ++x) // inside the row, clear of the panel edge
            if (QColor(r.image.pixel(x, y)).lightness() < 200)
                rightmost = std::max(rightmost, x);
    EXPECT_NEAR(rightmost, left + r.tabStop(), 3);
}

// The name is drawn in the text colour and the summary and trigger dimmed.
TEST(SnippetMenuStyle, TheSummaryAndTriggerAreDimmed)
{
    // One word in all three places gives the same letter shapes, so a difference in darkness comes
    // from the colour alone.
    Rendered r({row("mmmm", "mmmm", "mmmm")});
    const QFontMetricsF fm(r.menu->font());
    const int top = 20 + 3, left = 20 + 14;
    const int nameEnd = left + int(fm.horizontalAdvance("mmmm"));
    int darkestName = 255, darkestTrigger = 255;
    for (int y = top; y < top + 22; ++y) {
        for (int x = left; x < nameEnd; ++x)
            darkestName = std::min(darkestName, QColor(r.image.pixel(x, y)).lightness());
        // The trigger is right-aligned, so its pixels lie within one word's width before the tab
        // stop.
        for (int x = left + int(r.tabStop()) - int(fm.horizontalAdvance("mmmm")); x < left + int(r.tabStop()); ++x)
            darkestTrigger = std::min(darkestTrigger, QColor(r.image.pixel(x, y)).lightness());
    }
    EXPECT_LT(darkestName, 80);
    EXPECT_GT(darkestTrigger, darkestName + 40);
}

// A "&" in a snippet's name is a plain character: it is drawn, never taken for a mnemonic.
TEST(SnippetMenuStyle, AnAmpersandInANameIsDrawn)
{
    Rendered r({row("q&a", "", "")});
    const QFont font = r.menu->font();
    // Draws the text as the light panel's row should hold it, with the same size, background, font
    // and hints, because one differing pixel fails the comparison. The pen's alpha of 217 is about
    // 85% black.
    auto drawn = [&](const QString& text) {
        QImage ref(r.width() - 28, 22, QImage::Format_RGB32);
        ref.fill(QColor(245, 245, 245));
        QPainter p(&ref);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor(0, 0, 0, 217));
        p.drawText(QRectF(0, 0, ref.width(), 22), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
        return ref;
    };
    const QImage rowImage = r.image.copy(20 + 14, 20 + 3, r.width() - 28, 22);
    EXPECT_EQ(rowImage, drawn("q&a"));
    // "qa" is what would be left if the "&" were taken for a mnemonic; this also shows that the
    // comparison can tell the two apart.
    EXPECT_NE(rowImage, drawn("qa"));
}

TEST(SnippetMenuStyle, NoSnippetsMenuNoPicture)
{
    QTemporaryDir dir;
    QMenuBar bar;
    bar.addMenu(new QMenu("Edit", &bar));
    EXPECT_FALSE(S::render(&bar, dir.filePath("menu.png")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("menu.png")));
}

} // namespace
