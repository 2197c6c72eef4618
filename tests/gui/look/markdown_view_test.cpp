// The markdown view as a person meets it: what each block shows, that HTML stays text, and
// that only web and mail links are opened, by the view itself.
#include "look_env.h"

#include "gui/look/markdown_view.h"

#include <QFontDatabase>
#include <QLabel>
#include <QSignalSpy>
#include <QTextDocument>

namespace {
QList<QLabel*> labels(const MarkdownView& v) { return v.findChildren<QLabel*>(); }

QStringList plainTexts(const MarkdownView& v)
{
    QStringList out;
    for (QLabel* l : labels(v)) {
        QTextDocument doc;
        if (l->textFormat() == Qt::RichText)
            doc.setHtml(l->text());
        else
            doc.setPlainText(l->text());
        out << doc.toPlainText();
    }
    return out;
}
} // namespace

TEST_F(LookTest, MarkdownViewShowsEachBlocksText)
{
    MarkdownView view(
        QStringLiteral("# Title\nSome text\nmore text\n\n- a\n- b\n1. c\n\n| A | B |\n|---|:-:|\n| 1 | 2 |\n\n"
                       "```\n# not a heading\n    indented\n```"));
    EXPECT_EQ(plainTexts(view), (QStringList{"Title", "Some text more text", "\u2022", "a", "\u2022", "b", "\u2022",
                                             "c", "A", "B", "1", "2", "# not a heading\n    indented"}));
    const QList<QLabel*> all = labels(view);
    // Heading larger and bold, header cells semibold, body cells regular, code monospaced.
    EXPECT_GT(all[0]->font().pointSizeF(), view.font().pointSizeF());
    EXPECT_GE(all[0]->font().weight(), QFont::Bold);
    EXPECT_EQ(all[8]->font().weight(), QFont::DemiBold);
    EXPECT_EQ(all[10]->font().weight(), view.font().weight());
    // The system's fixed font is what the code picks; whether fontconfig then reports that
    // face as fixed-pitch depends on the machine's fonts.
    EXPECT_EQ(all.last()->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_EQ(all.last()->textFormat(), Qt::PlainText);

    view.setText(QString());
    EXPECT_TRUE(labels(view).isEmpty());
}

TEST_F(LookTest, MarkdownViewShowsHtmlAsText)
{
    MarkdownView view(QStringLiteral("<b>not bold</b> <img src=\"file:///etc/passwd\"> <a href=\"file:///x\">y</a>"));
    ASSERT_EQ(labels(view).size(), 1);
    QLabel* label = labels(view).first();
    EXPECT_EQ(plainTexts(view).first(),
              QStringLiteral("<b>not bold</b> <img src=\"file:///etc/passwd\"> <a href=\"file:///x\">y</a>"));
    EXPECT_FALSE(label->text().contains(QStringLiteral("<img")));
    EXPECT_FALSE(label->openExternalLinks());
}

TEST_F(LookTest, MarkdownViewOpensOnlyAllowedLinks)
{
    MarkdownView view(
        QStringLiteral("[site](https://example.com/a) [local](file:///etc/passwd) [pair](corvane://pair?c=1) "
                       "<me@example.com>"));
    QList<QUrl> opened;
    view.setOpener([&](const QUrl& u) {
        opened << u;
        return true;
    });
    QSignalSpy refused(&view, &MarkdownView::linkRefused);
    QLabel* label = labels(view).first();
    EXPECT_FALSE(label->openExternalLinks());
    // A click on a link reaches the label's signal; the view decides.
    for (const char* href :
         {"https://example.com/a", "file:///etc/passwd", "corvane://pair?c=1", "mailto:me@example.com"})
        emit label->linkActivated(QString::fromUtf8(href));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.com/a"), QUrl("mailto:me@example.com")}));
    EXPECT_EQ(refused.count(), 2);
    EXPECT_FALSE(view.activate(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(opened.size(), 2);
}
