// The persona's name field and the one-line name: what the box shows when it comes on screen,
// what Return saves through the persona's rename, and a name changed elsewhere.
#include "gui/telegram/marlo_name_field.h"
#include "gui/telegram/assistant_name.h"

#include "base/foundation/clock.h"
#include "base/shell/marlo.h"
#include "platform/defaults.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives the persona's name field by key clicks and checks both the box and the setting
// "marlo.name" in a throwaway settings file. Return in the field goes through the callback from
// env(), which counts the call and hands the text to Marlo::rename; the tests also change the
// setting directly, to see the field and the one-line name follow it. The members are built in
// order, the settings from the folder and the scheduler from the clock, and the callback keeps a
// pointer to the rig, so a rig must outlive its fields.
struct NameRig {
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("zephle-name-field"), dir.filePath("d.json")};
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    int renames = 0;

    MarloNameField::Env env()
    {
        MarloNameField::Env e;
        e.defaults = &defaults;
        e.rename = [this](const QString& name) {
            ++renames;
            Marlo::rename(name, defaults, clock.nowSeconds(), {}, scheduler);
        };
        return e;
    }
    // A null QVariant means no name is stored, which is how the cases below tell "nothing saved"
    // from a saved name.
    QVariant stored() const { return defaults.object("marlo.name").value_or(QVariant()); }
};

// Backspace removes the selected text first, so an empty text really empties the box; key clicks
// of "" alone would leave the old name standing.
void nameFieldType(QLineEdit* f, const QString& text)
{
    f->setFocus();
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, text);
}

} // namespace

TEST(MarloNameField, ReturnSavesTheTrimmedShortenedNameAndTheBoxShowsIt)
{
    // The long case types 36 characters and keeps the first 32, up to the digit 5.
    const struct {
        const char* typed;
        QVariant stored; // after Return
        const char* box; // after Return
    } cases[] = {
        {"  Pim  ", QVariant("Pim"), "Pim"},
        {"   ", QVariant(), "   "},
        {"", QVariant(), ""},
        {"Abcdefghijklmnopqrstuvwxyz0123456789", QVariant("Abcdefghijklmnopqrstuvwxyz012345"),
         "Abcdefghijklmnopqrstuvwxyz012345"},
        {" Marlo ", QVariant(), " Marlo "}, // the current name with blanks: no change, the blanks stay
    };
    for (const auto& c : cases) {
        // A new rig for each case starts with no stored name and a count of 0.
        NameRig rig;
        MarloNameField field(rig.env());
        field.show();
        EXPECT_EQ(field.field()->text(), "Marlo") << "the current name on coming on screen";
        EXPECT_EQ(field.field()->width(), MarloNameField::fieldWidth);
        EXPECT_EQ(field.field()->placeholderText(), "Marlo");
        EXPECT_EQ(field.toolTip(), MarloNameField::help);
        nameFieldType(field.field(), QString::fromUtf8(c.typed));
        EXPECT_EQ(rig.stored(), QVariant()) << "typing saves nothing: " << c.typed;
        field.field()->clearFocus();
        EXPECT_EQ(rig.stored(), QVariant()) << "leaving saves nothing: " << c.typed;
        field.field()->setFocus();
        QTest::keyClick(field.field(), Qt::Key_Return);
        // Return calls the rename once even for blanks or the current name; it is Marlo::rename
        // that then stores nothing.
        EXPECT_EQ(rig.renames, 1) << c.typed;
        EXPECT_EQ(rig.stored(), c.stored) << c.typed;
        EXPECT_EQ(field.field()->text(), QString::fromUtf8(c.box)) << c.typed;
    }
}

TEST(MarloNameField, ANameChangedElsewhereReplacesWhatIsTypedAndAFreshShowStartsOver)
{
    NameRig rig;
    rig.defaults.set("marlo.name", QStringLiteral("Ada"));
    // Held by pointer so that the field can be destroyed halfway while the rig and its settings
    // stay.
    auto field = std::make_unique<MarloNameField>(rig.env());
    field->show();
    EXPECT_EQ(field->field()->text(), "Ada");
    nameFieldType(field->field(), "Unsaved");
    // This goes round the field's own callback, so the box can only learn of "Bea" from the
    // changed setting.
    Marlo::rename("Bea", rig.defaults, 0, {}, rig.scheduler);
    EXPECT_EQ(field->field()->text(), "Bea");
    nameFieldType(field->field(), "Lost");
    field.reset();
    MarloNameField again(rig.env());
    again.show();
    EXPECT_EQ(again.field()->text(), "Bea") << "an unsaved edit goes with its field";
}

TEST(AssistantName, TheNameTrimmedOrMarloThenTheSuffix)
{
    NameRig rig;
    AssistantName none(QStringLiteral("'s agents"), QFont(), rig.defaults);
    EXPECT_EQ(none.text(), "Marlo's agents");
    // Written straight to the settings, untrimmed, so the label has to trim for itself: blanks
    // come to nothing and fall back to "Marlo". The same label is read throughout, so it also has
    // to follow each change.
    rig.defaults.set("marlo.name", QStringLiteral(" \t "));
    EXPECT_EQ(none.text(), "Marlo's agents");
    rig.defaults.set("marlo.name", QStringLiteral("  Pim\t"));
    EXPECT_EQ(none.text(), "Pim's agents");
    EXPECT_FALSE(none.wordWrap());
}
