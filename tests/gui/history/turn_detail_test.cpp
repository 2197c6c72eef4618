// The turn detail over a turn of huge texts: only the start of a prompt and of an answer is laid
// out, with how much shows, and the whole text a click away (copied, or opened as text).
#include "base/history/history_model.h"
#include "gui/history/turn_detail_view.h"
#include "gui/look/markdown_view.h"

#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(TurnDetail, AHugePromptShowsItsStartWithTheWholeAClickAway)
{
    HistoryModel model{HistoryModel::Deps{}};
    HistoryTurn t;
    t.prompt = QString(3'000'000, u'x') + QStringLiteral("the end");
    t.answer = QString(30'000, u'a');
    t.tools = 2;
    model.setTurn(t);
    QStringList copied, opened;
    TurnDetailView detail(model, {{},
                                  [&](const QString& text) { copied << text; },
                                  [&](const QString& text) {
                                      opened << text;
                                      return true;
                                  }});
    detail.resize(700, 900);
    detail.show();

    const auto* prompt = detail.findChild<QLabel*>("promptText");
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->text(), QString(20'000, u'x'));
    const auto* answer = detail.findChild<MarkdownView*>("answer");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text(), QString(20'000, u'a'));

    const QList<QLabel*> notes = detail.findChildren<QLabel*>("cutNote");
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes.at(0)->text(), "Showing the first 20,000 of 3,000,007 characters.");
    EXPECT_EQ(notes.at(1)->text(), "Showing the first 20,000 of 30,000 characters.");
    const QList<QToolButton*> copyAll = detail.findChildren<QToolButton*>("copyAll");
    const QList<QToolButton*> openAll = detail.findChildren<QToolButton*>("openAll");
    ASSERT_EQ(copyAll.size(), 2);
    ASSERT_EQ(openAll.size(), 2);
    copyAll.at(0)->click();
    openAll.at(1)->click();
    EXPECT_EQ(copied, QStringList{t.prompt});
    EXPECT_EQ(opened, QStringList{t.answer});

    // A text that fits shows whole, with nothing more to it.
    HistoryTurn small;
    small.prompt = QStringLiteral("Short");
    small.answer = QStringLiteral("Fine.");
    model.setTurn(small);
    detail.refresh();
    EXPECT_EQ(detail.findChild<QLabel*>("promptText")->text(), "Short");
    EXPECT_TRUE(detail.findChildren<QLabel*>("cutNote").isEmpty());
}
