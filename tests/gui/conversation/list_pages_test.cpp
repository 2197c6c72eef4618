// The briefs and a channel's list while conversations come in: a new one is added to the page
// the reader has open, which stays the same page with the same items and the same scroll place.
#include "gui/conversation/channel_pane.h"
#include "gui/conversation/pane_rig.h"
#include "gui/conversation/reports_pane.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using panetest::PaneRig;

namespace {

// Enough conversations of one kind that the list scrolls.
std::function<void(agenttest::Rig&)> many(const QByteArray& kind)
{
    return [kind](agenttest::Rig& rig) {
        for (int i = 0; i < 12; ++i) {
            const QString id = QStringLiteral("20260103-%1").arg(80000 + i * 100, 6, 10, QLatin1Char('0'));
            panetest::conversation(
                rig, QStringLiteral("list-page-%1").arg(i),
                {{id,
                  {{"kind", kind},
                   {"seen", ""},
                   {"result.md", "A report long enough to take a few lines in its card. " + kind}}}});
        }
    };
}

template <class Pane> QList<QWidget*> items(const Pane* pane);
template <> QList<QWidget*> items(const ReportsPane* pane)
{
    return QList<QWidget*>(pane->cards().begin(), pane->cards().end());
}
template <> QList<QWidget*> items(const ChannelPane* pane)
{
    return QList<QWidget*>(pane->rows().begin(), pane->rows().end());
}

template <class Pane> void keepsThePlace(const QByteArray& kind, const HubState::Selection& selection)
{
    PaneRig w(many(kind));
    w.open(selection);
    w.window->show();
    w.settle();
    Pane* pane = w.pane<Pane>();
    ASSERT_NE(pane, nullptr);
    const QList<QWidget*> before = items(pane);
    ASSERT_EQ(before.size(), 12);
    auto* scroll = pane->template findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100) << "the list scrolls";
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();

    // A new conversation of the same kind arrives.
    panetest::conversation(w.rig, "list-page-new",
                           {{"20260103-120000", {{"kind", kind}, {"result.md", "Fresh news."}}}});
    w.store->refresh();
    w.settle();

    ASSERT_EQ(w.pane<Pane>(), pane) << "the page is updated in place, not built again";
    const QList<QWidget*> after = items(pane);
    ASSERT_EQ(after.size(), 13);
    EXPECT_EQ(after.mid(1), before) << "the items the reader had are the same items";
    EXPECT_EQ(bar->value(), place) << "the reader's place is kept";
}

} // namespace

TEST(ListPages, ANewConversationIsAddedInPlace)
{
    {
        SCOPED_TRACE("briefs");
        keepsThePlace<ReportsPane>("brief", HubState::Selection::briefs());
    }
    {
        SCOPED_TRACE("a channel");
        keepsThePlace<ChannelPane>("telegram", HubState::Selection::channel("Telegram"));
    }
}
