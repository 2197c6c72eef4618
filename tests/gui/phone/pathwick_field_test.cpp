// The relay address row: every edit stored at once and read back by the relay client, only
// Return reconnecting it (and republishing the iCloud route), its state shown beside the field.
#include "gui/phone/pathwick_field.h"
#include "base/foundation/clock.h"
#include "base/phone/broker.h"
#include "base/phone/broker_route.h"
#include "base/phone/phone_settings.h"
#include "platform/defaults.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The order of the members matters. The defaults take their path from temp and the scheduler takes
// the clock, so those come first. The broker and the field come last and are destroyed first,
// while the clock, scheduler and defaults they refer to still exist.
struct FieldRig {
    QTemporaryDir temp;
    platform::Defaults defaults{"test", temp.path() + "/defaults.json"};
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    QStringList lines;
    int claims = 0;
    int republished = 0;
    std::optional<QString> other;
    std::unique_ptr<Broker> broker;
    std::unique_ptr<PathwickField> field;

    FieldRig()
    {
        Broker::Deps d;
        d.dir = temp.path() + "/pippet";
        // The address is read from the defaults on each call, so broker->url() follows an edit
        // even though nothing was restarted.
        d.url = [this] { return BrokerRoute::url(std::nullopt, phone_settings::relayUrl.stored(defaults)); };
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.log = [this](const QString& l) { lines << l; };
        d.editionAllows = [] { return true; };
        d.phoneOn = [] { return true; };
        d.codes = [] { return QList<Broker::Code>{}; };
        d.handle = [](const HttpRequest&, std::function<void(HttpAnswer)> done) { done(HttpAnswer{404, {}, {}}); };
        // Another edition holds the connection, so a start shows where it waits without a network.
        d.holder.other = [this] { return other; };
        // Counts how often the broker takes the connection for itself; a start that waits for
        // another holder, or does not happen, leaves it at 0.
        d.holder.claim = [this] { ++claims; };
        d.restarted = [this] { ++republished; };
        broker = std::make_unique<Broker>(d);
        field = std::make_unique<PathwickField>(*broker, defaults);
    }
};

TEST(PathwickField, ShowsTheStoredAddressInATwoHundredTwentyPointFieldWithItsHint)
{
    FieldRig rig;
    phone_settings::relayUrl.set(rig.defaults, "https://relay.example");
    // The rig's own field was built before the address was stored, so a second one is built here
    // to show that the stored value is read at construction.
    PathwickField field(*rig.broker, rig.defaults);
    EXPECT_EQ(field.field()->text(), "https://relay.example");
    EXPECT_EQ(field.field()->width(), 220);
    EXPECT_EQ(field.field()->placeholderText(), "https://…  (off when empty)");
    EXPECT_EQ(field.findChild<QLabel*>("title")->text(), "Pathwick");
    EXPECT_EQ(field.status()->text(), "Off");
    // The help speaks of this computer, not a Mac.
    EXPECT_TRUE(field.toolTip().startsWith("Lets Pippet reach this "));
    EXPECT_FALSE(field.toolTip().contains("Mac")) << field.toolTip().toStdString();
    EXPECT_TRUE(field.toolTip().endsWith("Press Return to connect"));
}

TEST(PathwickField, EditsAreStoredAtOnceButOnlyReturnReconnects)
{
    FieldRig rig;
    // With another holder named, pressing Return ends in the waiting state, which gives a text and
    // a log line to check.
    rig.other = QString("Lumora");
    rig.field->show();
    QTest::keyClicks(rig.field->field(), "  https://relay.example  ");
    // The defaults keep the text exactly as typed, spaces included, while the broker's url comes
    // out trimmed.
    EXPECT_EQ(phone_settings::relayUrl.get(rig.defaults), "  https://relay.example  ");
    EXPECT_EQ(rig.broker->url(), "https://relay.example");
    // An empty log and a status still at "Off" show that 25 keystrokes started no connection.
    EXPECT_TRUE(rig.lines.isEmpty()) << rig.lines.join('\n').toStdString();
    EXPECT_EQ(rig.field->status()->text(), "Off");

    QTest::keyClick(rig.field->field(), Qt::Key_Return);
    EXPECT_EQ(rig.field->status()->text(),
              "Lumora is connected to Pathwick on this computer. Quit it to connect here.");
    EXPECT_EQ(rig.lines, QStringList{"pathwick: Lumora has it on this computer; waiting"});
    // The iCloud record carries the new route once the restart is through.
    EXPECT_EQ(rig.republished, 0);
    // The restarted callback goes through the scheduler, so the count stays 0 after Return until
    // the due work is run by hand.
    rig.scheduler.runDue();
    EXPECT_EQ(rig.republished, 1);
}

// Nobody else holds the connection in this test, so the claim count of 0 comes from the empty
// address and not from waiting for another edition.
TEST(PathwickField, EmptyingTheFieldAndPressingReturnTurnsTheRelayOff)
{
    FieldRig rig;
    phone_settings::relayUrl.set(rig.defaults, "https://relay.example");
    PathwickField field(*rig.broker, rig.defaults);
    field.show();
    field.field()->selectAll();
    QTest::keyClick(field.field(), Qt::Key_Backspace);
    EXPECT_EQ(phone_settings::relayUrl.get(rig.defaults), "");
    // Emptying the field only stores the text; as with any other edit, Return is what makes the
    // broker act on it.
    QTest::keyClick(field.field(), Qt::Key_Return);
    EXPECT_EQ(field.status()->text(), "Off");
    EXPECT_EQ(rig.claims, 0);
}

} // namespace
