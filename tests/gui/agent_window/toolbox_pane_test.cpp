// The tool switches pane over a model whose engine answers by hand.
#include "gui/agent_window/toolbox_pane.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

// Holds back the engine's answers so the pane can be examined before, between and after them. Each
// request the pane makes lands in calls with its arguments and its callback, and nothing is
// answered until a test runs that callback. A test can therefore check the spinner while loading,
// feed in a list, then see a flipped switch counted while its own request is still open. The rig
// must outlive the pane, whose engine function points back to it.
struct PaneRig {
    QList<std::pair<QStringList, std::function<void(const ToolboxModel::Answer&)>>> calls;
    ToolboxModel::Deps deps()
    {
        ToolboxModel::Deps d;
        d.engine = [this](const QStringList& args, std::function<void(const ToolboxModel::Answer&)> done) {
            calls.append({args, std::move(done)});
        };
        d.personaName = [] { return QStringLiteral("Pim"); };
        d.log = [](const QString&) {};
        return d;
    }
    // One agent with five tools: A and B on, C and D off, and E on but switched off by the
    // organisation.
    static QByteArray list()
    {
        auto tool = [](const char* id, bool on, bool org) {
            return QByteArray(R"({"id": ")") + id + R"(", "title": ")" + id + R"(", "touches": "the web", "on": )"
                   + (on ? "true" : "false") + R"(, "orgOff": )" + (org ? "true" : "false") + "}";
        };
        return R"({"agents": [{"name": "mission-a", "title": "Scout", "mission": true, "tools": [)"
               + tool("A", true, false) + "," + tool("B", true, false) + "," + tool("C", false, false) + ","
               + tool("D", false, false) + "," + tool("E", true, true) + "]}]}";
    }
};

QLabel* countOf(QWidget* section) { return section->findChild<QLabel*>("count"); }

} // namespace

TEST(ToolboxPane, CountsLocksAndFlips)
{
    PaneRig rig;
    ToolboxPane pane(rig.deps());
    pane.show(); // loads
    ASSERT_EQ(rig.calls.size(), 1);
    EXPECT_EQ(rig.calls[0].first, QStringList{"toolbox"});
    EXPECT_TRUE(pane.spinner()->isVisibleTo(&pane)); // loading, nothing listed yet
    EXPECT_TRUE(pane.sections().isEmpty());

    rig.calls[0].second({true, 0, PaneRig::list()});
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane.spinner()->isVisibleTo(&pane));
    ASSERT_EQ(pane.sections().size(), 1);
    QWidget* section = pane.sections()[0];
    // A and B count as on, giving 2. E is left out of that number but stays in the total of 5.
    EXPECT_EQ(countOf(section)->text(), "2 of 5 on"); // E is on but the organisation's

    QWidget* e = section->findChild<QWidget*>("tool:E");
    ASSERT_NE(e, nullptr);
    auto* eSwitch = e->findChild<QCheckBox*>();
    // The engine's "on" for E is true, yet the switch shows off and cannot be moved, because
    // orgOff wins.
    EXPECT_FALSE(eSwitch->isChecked());
    EXPECT_FALSE(eSwitch->isEnabled());
    QStringList texts;
    for (auto* l : e->findChildren<QLabel*>())
        texts.append(l->text());
    EXPECT_TRUE(texts.contains(ToolboxPane::orgOffText));

    // Flipping C on shows at once, before the engine answers.
    section->findChild<QWidget*>("tool:C")->findChild<QCheckBox*>()->setChecked(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.calls.size(), 2);
    EXPECT_EQ(rig.calls[1].first, (QStringList{"toolbox", "set", "mission-a", "C", "on"}));
    // The section is fetched again rather than reused, so the check holds even if the flip rebuilt
    // the list.
    ASSERT_EQ(pane.sections().size(), 1);
    // A, B and now C make 3, though the second callback has not been run.
    EXPECT_EQ(countOf(pane.sections()[0])->text(), "3 of 5 on");
}

TEST(ToolboxPane, TheIntroSpeaksOfNoToolTheListLacks)
{
    // The engine lists no Mail drafts tool here: the words above the list do not promise one.
    PaneRig rig;
    ToolboxPane pane(rig.deps());
    // The list request is left unanswered, so the words checked are those shown before any tool is
    // known.
    pane.show();
    QStringList texts;
    for (const QLabel* l : pane.findChildren<QLabel*>())
        texts << l->text();
    const QString all = texts.join('\n');
    EXPECT_TRUE(all.contains("Nothing here can send, post or buy for you")) << all.toStdString();
    EXPECT_FALSE(all.contains("Mail")) << all.toStdString();
}

TEST(ToolboxPane, ChatAgentTitle)
{
    ToolboxAgent chat{"chat", "Chat", false, {}};
    EXPECT_EQ(chat.shownTitle("Pim"), "Pim, Chat and calls");
    // An agent without tools still gets a count, with zero for both numbers.
    EXPECT_EQ(ToolboxPane::countText(chat), "0 of 0 on");
}
