// Goals that only ask where one control is, rung from the controls already read.
#include "base/guide/instant_ring.h"

#include <gtest/gtest.h>

namespace {
// The counter is static, so numbers run on across calls and two controls with the same role and
// label still differ, as the two Mail buttons do. The corner stays at 10, 10; size matters only
// where a row passes its own.
GuideControl ctl(const QString& role, const QString& label, double w = 60, double h = 30)
{
    static int n = 0;
    return {++n, role, label, {10, 10, w, h}, std::nullopt, std::nullopt};
}
} // namespace

TEST(GuideInstantRing, OnlyAClearSingleMatchIsRung)
{
    struct Case {
        const char* goal;
        GuideControls controls;
        const char* rung; // label rung, or nullptr for none
    };
    // Shares its label with a button in the same row, so the label alone cannot show which one was
    // rung; the role check at the end of the loop does.
    const GuideControl dockSafari = ctl("dockitem", "Safari");
    // An exact label beats a longer one: Save wins over Save As, while Save As beside Save Copy
    // leaves no single answer.
    const QList<Case> cases{
        {"Click the Save button.", {ctl("button", "Save")}, "Save"},
        {"Click the Save button.", {ctl("button", "Save As"), ctl("button", "Save")}, "Save"},
        {"click save", {ctl("button", "Save As"), ctl("button", "Save Copy")}, nullptr},
        {"open Safari in the Dock", {ctl("button", "Safari"), dockSafari}, "Safari"},
        {"open Mail in the Dock", {ctl("dockitem", "Mail"), ctl("dockitem", "mail")}, "Mail"},
        {"click Mail", {ctl("button", "Mail"), ctl("button", "Mail")}, nullptr},
        {"where's the Wi-Fi icon in the menu bar",
         {ctl("button", "Wi-Fi"), ctl("menuextra", "Wi-Fi · Network")},
         "Wi-Fi · Network"},
        {"please show me where the export button is", {ctl("button", "Export")}, nullptr},
        {"click on the x", {ctl("button", "x")}, nullptr},
        {"click all checkboxes", {ctl("checkbox", "all checkboxes")}, nullptr},
        {"click save", {ctl("button", "Save", 12, 40)}, nullptr},
        {"click save", {ctl("button", "Save As…")}, "Save As…"},
        {"open settings", {ctl("button", "Open Settings…")}, "Open Settings…"},
        {"click the blue send arrow", {ctl("button", "Send")}, "Send"},
        {"click the blue go arrow", {ctl("button", "Go")}, nullptr},
        {"change the font size", {ctl("button", "Font size")}, nullptr},
        {"where is the Trash?", {ctl("dockitem", "Trash")}, "Trash"},
        {"where\u2019s the Trash", {ctl("dockitem", "Trash")}, nullptr},
        {"please click the save button icon", {ctl("button", "Save")}, "Save"},
        {"please show me the save button", {ctl("button", "Save")}, nullptr},
        {"open files in the dock", {ctl("dockitem", "Files")}, "Files"},
    };
    for (const Case& c : cases) {
        const GuideControls got = Guide::instantSteps(QString::fromUtf8(c.goal), c.controls);
        // The message uses value(0), which gives a default control on an empty list, and the
        // continue keeps such rows away from first().
        if (!c.rung) {
            EXPECT_TRUE(got.isEmpty()) << c.goal << " rang " << got.value(0).label.toStdString();
            continue;
        }
        // A failed size check ends the whole test here, because first() needs an element.
        ASSERT_EQ(got.size(), 1) << c.goal;
        EXPECT_EQ(got.first().label, QString::fromUtf8(c.rung)) << c.goal;
        // The comparison is case-sensitive, so the role is checked for the goals that write Dock
        // with a capital.
        if (QString::fromUtf8(c.goal).contains("Dock")) {
            EXPECT_EQ(got.first().role, "dockitem") << c.goal;
        }
    }
}
