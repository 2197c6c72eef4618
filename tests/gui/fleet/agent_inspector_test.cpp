// The agent inspector panel over a fixture mission: its header, rows and buttons, pickers of one
// width, a pick that shows at once but reaches mission.json only when the panel goes away, and
// its grid as drawn, the Effort picker drawn closer under the Model one, at both ratios, light
// and dark.
#include "gui/fleet/agent_inspector.h"
#include "gui/fleet/fleet_rig.h"
#include "gui/fleet/pop_up.h"
#include "gui/look/look_env.h"
#include "support/files.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

AgentInspector::Env inspectorTestEnv(const QDateTime& now)
{
    AgentInspector::Env e;
    e.persona = [] { return QStringLiteral("Pim"); };
    e.appName = [] { return QStringLiteral("Zephle"); };
    e.inTokens = [] { return true; };
    e.now = [now] { return now; };
    return e;
}

// The label widget of a grid row, by its text.
QLabel* inspectorRowLabel(AgentInspector& panel, const QString& text)
{
    for (QLabel* l : panel.findChildren<QLabel*>())
        if (l->text() == text)
            return l;
    return nullptr;
}

// The tops of the runs of rows of `area` (device pixels) in which something is drawn.
QList<int> inspectorInkRuns(const QImage& img, const QRect& area, QRgb ground)
{
    QList<int> tops;
    bool inside = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool ink = !testshots::inkBox(img.copy(area.left(), y, area.width(), 1), ground).isEmpty();
        if (ink && !inside)
            tops.append(y);
        inside = ink;
    }
    return tops;
}

class AgentInspectorLook : public LookTest {};

} // namespace

TEST_F(AgentInspectorLook, TheEffortRowIsPulledUpUnderTheModelRow)
{
    testshots::rerunAt(2);
    fleettest::FleetRig f;
    f.fleet();
    f.rig.file("alpha/agent.json", R"({"tools": ["Read", "WebFetch"]})");
    f.make();
    for (const Palette::Scheme s : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(s);
        AgentInspector panel(*f.store->agentNamed("alpha"), std::nullopt, *f.store, {}, {}, inspectorTestEnv(f.now));
        panel.show();
        panel.adjustSize(); // as its popover sizes it: the wrapped rows at their height for the width
        QCoreApplication::processEvents();
        if (QWidget* focused = panel.focusWidget())
            focused->clearFocus(); // no focus ring over the pickers' edges
        const QRect model = panel.modelPicker()->geometry(), effort = panel.effortPicker()->geometry();
        QLabel* tools = inspectorRowLabel(panel, "Read, WebFetch");
        QLabel* role
            = inspectorRowLabel(panel, QString::fromUtf8("Lead \u00B7 writes one report from the team's pulls"));
        ASSERT_NE(role, nullptr);
        EXPECT_GE(role->height(), role->heightForWidth(role->width())) << "a value wraps, never cut off";
        QLabel* history = inspectorRowLabel(panel, "History");
        ASSERT_NE(tools, nullptr);
        ASSERT_NE(history, nullptr);
        // Every row 6 points below the one above it, the Effort row 1: pulled up by 5.
        EXPECT_EQ(model.top() - tools->geometry().bottom() - 1, 6) << nameOf(s);
        EXPECT_EQ(effort.top() - model.bottom() - 1, 1) << nameOf(s);
        EXPECT_EQ(history->geometry().top() - effort.bottom() - 1, 6) << nameOf(s);
        EXPECT_EQ(effort.left(), model.left());
        // Each picker's label stands level with it.
        QLabel* effortLabel = inspectorRowLabel(panel, "Effort");
        ASSERT_NE(effortLabel, nullptr);
        EXPECT_NEAR(effortLabel->geometry().center().y(), effort.center().y(), 1);

        // As drawn: the two chevrons, one picker's height and a point apart.
        const QImage img = panel.grab().toImage();
        save(img, QStringLiteral("inspector-%1@%2").arg(nameOf(s)).arg(testshots::ratio()));
        const qreal r = img.devicePixelRatio();
        EXPECT_NEAR(r, testshots::ratio(), 0.01);
        // In the chevrons' columns: each picker's chevron inside its own rows, the Effort one a
        // picker's height and a point below the Model one, and nothing drawn between the two.
        const int right = qRound((model.right() + 1) * r), left = right - qRound((PopUp::chevronSide + 3) * r);
        const QRgb ground = img.pixel(img.width() - 1, img.height() / 2);
        const auto rows = [&](const QRect& points) {
            return QRect(left, qRound(points.top() * r), right - left, qRound(points.height() * r));
        };
        const QList<int> modelInk = inspectorInkRuns(img, rows(model), ground);
        const QList<int> effortInk = inspectorInkRuns(img, rows(effort), ground);
        ASSERT_FALSE(modelInk.isEmpty()) << nameOf(s);
        ASSERT_FALSE(effortInk.isEmpty()) << nameOf(s);
        EXPECT_NEAR(effortInk.first() - modelInk.first(), (model.height() + 1) * r, 1) << nameOf(s);
        EXPECT_EQ(modelInk.size(), effortInk.size()) << "the same chevron in both";
        const QRect between
            = rows(QRect(model.left(), model.bottom() + 1, model.width(), effort.top() - model.bottom() - 1));
        EXPECT_TRUE(testshots::inkBox(img.copy(between), ground).isEmpty()) << nameOf(s);
    }
}

TEST(AgentInspectorPanel, ShowsTheAgentAndWritesAPickWhenItGoes)
{
    fleettest::FleetRig f;
    f.fleet();
    f.rig.file("alpha/agent.json", R"({"icon": "newspaper", "tools": ["Read"], "mcp": ["calendar"]})");
    f.make();
    const Agent alpha = *f.store->agentNamed("alpha");
    bool openedMission = false;
    auto panel = std::make_unique<AgentInspector>(
        alpha, QString("scout"), *f.store, [&] { openedMission = true; }, std::function<void()>(),
        inspectorTestEnv(f.now));
    EXPECT_EQ(panel->width(), 380);
    EXPECT_EQ(panel->title(), "scout");
    EXPECT_EQ(panel->subtitle(), "in Rust radar");
    EXPECT_EQ(panel->text("Reads"), "lobste.rs");
    EXPECT_EQ(panel->text("Tools"), "Read, calendar (Zephle)");
    EXPECT_EQ(panel->text("History"), QString::fromUtf8("1 runs \u00B7 last 1 hour ago \u00B7 fuel 0 tokens"));
    EXPECT_EQ(panel->editButton(), nullptr);
    ASSERT_NE(panel->openButton(), nullptr);
    EXPECT_EQ(panel->openButton()->text(), "Open Rust radar");
    panel->openButton()->click();
    EXPECT_TRUE(openedMission);
    EXPECT_EQ(panel->modelPicker()->sizeHint().width(), panel->effortPicker()->sizeHint().width())
        << "the two pickers are sized by each other's labels";

    const QString file = f.rig.home() + "/alpha/mission.json";
    const QByteArray before = support::readAll(file);
    emit panel->effortPicker()->picked("high");
    EXPECT_EQ(panel->effortPicker()->value(), "high") << "the pick shows at once";
    EXPECT_EQ(support::readAll(file), before) << "and is held until the panel goes";
    panel.reset();
    const auto saved = Mission::decode(support::readAll(file));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->satellites->first().effort, "high");
    EXPECT_EQ(saved->effort, std::nullopt);
    EXPECT_EQ(saved->title, "Rust radar");

    // Closing without a pick writes nothing.
    const QByteArray after = support::readAll(file);
    AgentInspector(
        *f.store->agentNamed("alpha"), std::nullopt, *f.store, {}, [] {}, inspectorTestEnv(f.now));
    EXPECT_EQ(support::readAll(file), after);
}
