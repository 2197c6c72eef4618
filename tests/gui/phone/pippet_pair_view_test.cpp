// The pairing window at device pixel ratios 1 and 2: its QR code read back by a QR reader is the
// pairing link, its texts follow the phone service, the iCloud record and the ringer, and on
// Linux it says in so many words that pairing through iCloud is not available.
#include "gui/phone/pippet_pair_view.h"
#include "base/foundation/clock.h"
#include "base/look/palette.h"
#include "base/phone/pippet.h"
#include "base/phone/pippet_pair_model.h"
#include "base/phone/status_server.h"
#include "base/shell/features.h"
#include "support/http_peer.h"
#include "support/picture_ground.h"
#include "support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The lambdas below read these members each time they are called, so a test changes a member and
// then lets the window read it again. The view refers to the model and the model to the phone
// service, so they are declared in the order pippet, model, view and destroyed in reverse.
struct PairWindowRig {
    QTemporaryDir dir;
    foundation::ManualClock clock{1'800'000'000'000};
    // Without a value the tailnet check fails and hands over a reason instead of a host.
    std::optional<QString> host = QString("studio.tail1234.ts.net");
    bool callsOn = true;
    // The iCloud record and the ringer as the window sees them.
    bool icloudAvailable = false;
    bool icloudOn = true;
    QString icloudStatus = "Off";
    QStringList icloudSet;
    QStringList rung;
    QString ringStatus;
    std::unique_ptr<Pippet> pippet;
    std::unique_ptr<PippetPairModel> model;
    std::unique_ptr<PippetPairView> view;

    PairWindowRig()
    {
        Pippet::Deps d;
        d.dir = dir.path() + "/pippet";
        d.clock = &clock;
        d.hostName = [] { return QString("Studio"); };
        // The service and the view both ask the same callsOn, so they cannot disagree about the
        // switch.
        d.phoneOn = [this] { return callsOn; };
        // Answers at once with either a host or a reason. The text "not on a tailnet" is the one
        // the window later shows when it has no link.
        d.tailnetCheck
            = [this](auto done) { done(host, host ? std::nullopt : std::optional<QString>("not on a tailnet")); };
        pippet = std::make_unique<Pippet>(d);
        PippetPairModel::Deps m;
        m.pippet = pippet.get();
        m.marloName = [] { return QString("Wren"); };
        m.pushKeyDir = dir.path() + "/apns";
        m.homeFolder = dir.path();
        m.now = [this] { return clock.now(); };
        m.icloudAvailable = [this] { return icloudAvailable; };
        m.icloudUnavailable = [] { return QString("Pairing through iCloud isn't available on Linux."); };
        m.icloudEnabled = [this] { return icloudOn; };
        m.icloudStatus = [this] { return icloudStatus; };
        // Changes the state as well as noting the call, so icloudEnabled gives the new value when
        // the window asks again.
        m.setIcloud = [this](bool on) {
            icloudOn = on;
            icloudSet << (on ? "on" : "off");
        };
        // Only notes the reason. The ringing text does not change by itself; tests set ringStatus
        // and then announce the change.
        m.ring = [this](const QString& reason) { rung << reason; };
        m.ringStatus = [this] { return ringStatus; };
        model = std::make_unique<PippetPairModel>(m);
        view = std::make_unique<PippetPairView>(*model, PippetPairView::Deps{[this] { return callsOn; }, 200});
        // The view only reports the click; flipping the switch is left to its owner, here the rig.
        QObject::connect(view.get(), &PippetPairView::turnOnCallsClicked, [this] { callsOn = true; });
    }
    // Finds a label by object name and gives null when there is none, so a misspelt name ends in a
    // null access in the tests that use the result directly.
    QLabel* label(const char* name) const { return view->findChild<QLabel*>(name); }
    void settle() const
    {
        // Handling one event can post more, so a single pass may not be enough. This does not wait
        // for time to pass, which is why the test of the moving "last seen" text uses qWaitFor.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
};

// What a QR reader finds in the picture, by zbar's command-line reader.
QString readQr(const QString& png)
{
    QProcess z;
    // With --raw the reader prints the content alone, without the name of the code type in front,
    // so the output can be compared with the link as it is.
    z.start("zbarimg", {"--raw", "-q", png});
    // The result is not looked at: if the reader does not start or finds no code, the output is
    // empty and the caller's comparison fails.
    z.waitForFinished(30000);
    return QString::fromUtf8(z.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(PippetPairView, TheQrCodeReadsBackAsThePairingLinkAtEitherRatio)
{
    // A machine without the reader skips the test instead of failing it.
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "no zbarimg (scripts/setup installs zbar-tools)";
    // Sizes and pixel positions below are multiplied by testshots::ratio(), so the same checks
    // serve both ratios.
    testshots::rerunAt(2);
    PairWindowRig rig;
    QTemporaryDir shots;
    rig.view->show();
    rig.settle();
    // Must hold before the next line, which takes the value out of an optional link.
    ASSERT_EQ(rig.model->box(), PippetPairModel::Box::link);
    const QString link = *rig.model->link();
    ASSERT_TRUE(link.startsWith("corvane-pippet://pair?v=1&p="));

    const QString path = testshots::save(*rig.view, shots.path(), "pair");
    const QImage shot(path);
    // The window is 520 points wide, so the picture has 520 pixels at ratio 1 and 1040 at ratio 2.
    EXPECT_EQ(shot.width(), qRound(520 * testshots::ratio()));
    EXPECT_EQ(readQr(path), link);
    // The code box alone: the code drawn 196 points wide, every module a whole number of pixels.
    QWidget* box = rig.view->findChild<QWidget*>("codeBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSize(220, 220));
    const QImage boxShot = box->grab().toImage();
    EXPECT_EQ(boxShot.size(), QSize(220, 220) * testshots::ratio());
    // Looks halfway down the left margin. The box is 220 wide and the code 196, which leaves 12 on
    // each side, so x = 6 lies in the middle of the margin; at ratio 2 that is pixel (12, 220).
    // The mask drops the alpha byte.
    EXPECT_EQ(boxShot.pixel(int(6 * testshots::ratio()), int(110 * testshots::ratio())) & 0xffffff, 0xffffffu)
        << "white around the code";

    // The simulator's link: the same code, localhost alone as its route.
    rig.view->findChild<QCheckBox*>("simulator")->setChecked(true);
    rig.settle();
    const QString simulated = *rig.model->link();
    EXPECT_NE(simulated, link);
    const QString again = testshots::save(*rig.view, shots.path(), "simulator");
    EXPECT_EQ(readQr(again), simulated);
    // The payload starts after the three characters of "&p=". It uses the URL form of Base64, with
    // - and _ in place of + and /, so it has to be decoded with that option.
    const QByteArray payload
        = QByteArray::fromBase64(simulated.mid(simulated.indexOf("&p=") + 3).toLatin1(), QByteArray::Base64UrlEncoding);
    const QJsonObject o = QJsonDocument::fromJson(payload).object();
    EXPECT_EQ(o.value("route").toObject().value("url"), "http://localhost:8787");
    // Only the route differs between the two links; both carry the code the service holds now.
    EXPECT_EQ(o.value("code"), rig.pippet->code()->value);

    // A phone that scanned it pairs over HTTP with the code the picture carries.
    StatusServer::Deps sd;
    sd.featureOn = [](Feature f) { return f == Feature::phone; };
    // Captures the rig by reference, which works because the server is declared after the rig and
    // so is destroyed before it.
    sd.pippet = [&rig](const HttpRequest& r, StatusServer::Done done) { rig.pippet->handle(r, std::move(done)); };
    // Port 0 lets the system pick a free port, so the real number has to be asked from the server
    // once it has started.
    sd.port = 0;
    StatusServer server(sd);
    server.start();
    const QByteArray body = QJsonDocument(QJsonObject{{"code", o.value("code")}, {"device_name", "Scanner"}}).toJson();
    // The request is written out by hand, so Content-Length must be the exact number of bytes in
    // the body, and an empty line must part the headers from it.
    const support::HttpExchange e = support::httpExchange(
        server.boundPorts().value(0), {{"POST /pippet/pair HTTP/1.1\r\nHost: localhost\r\nContent-Length: "
                                        + QByteArray::number(body.size()) + "\r\n\r\n" + body}});
    EXPECT_EQ(e.status(), 200) << e.reply.constData();
    rig.settle();
    // One pairing uses the code up, so the box leaves the link state without anyone touching the
    // window.
    EXPECT_EQ(rig.model->box(), PippetPairModel::Box::spent);
    EXPECT_EQ(rig.model->spentTitle(), "Paired!");
}

// A single window goes through the whole course: calls off, calls on, a phone paired, the phone
// removed, a new code without a route. Each stage builds on the state the last one left.
TEST(PippetPairView, TheTextsFollowTheCodeThePhonesAndTheCallsSwitch)
{
    PairWindowRig rig;
    // Set before the window is shown, so that its first drawing already has the line about calls
    // being off.
    rig.callsOn = false;
    rig.view->show();
    rig.settle();
    EXPECT_EQ(rig.label("intro")->text(),
              "Open Pippet on your iPhone and scan this. Then you can call Wren from your phone, through Tailscale, "
              "straight to this Linux computer.");
    EXPECT_TRUE(rig.label("callsOff")->isVisible());
    auto* turnOn = rig.view->findChild<QPushButton*>("turnOnCalls");
    EXPECT_EQ(turnOn->text(), "Turn on Calls with Wren");
    EXPECT_TRUE(rig.label("expiry")->text().startsWith("Works once, until "));
    EXPECT_EQ(rig.label("reachability")->text(),
              "Your iPhone needs the Tailscale app, connected to the same tailnet as this computer.");
    EXPECT_TRUE(rig.label("none")->isVisible());
    EXPECT_FALSE(rig.label("ringing")->isVisible()) << "no phone, no ringing line";
    // The click sets callsOn through the rig's connection, and the line must be gone right after
    // it, without settling first.
    turnOn->click();
    EXPECT_FALSE(rig.label("callsOff")->isVisible());

    // A phone pairs with the shown code: the box says so and the list gains its row.
    HttpRequest pair;
    pair.method = "POST";
    pair.path = "/pippet/pair";
    pair.body
        = QJsonDocument(QJsonObject{{"code", rig.pippet->code()->value}, {"device_name", "Ada's iPhone"}}).toJson();
    // Goes straight to the service without a server or a socket; the answer is ignored because the
    // checks below look at the result in the window.
    rig.pippet->handle(pair, [](HttpAnswer) {});
    rig.settle();
    EXPECT_EQ(rig.model->box(), PippetPairModel::Box::spent);
    EXPECT_EQ(rig.model->spentTitle(), "Paired!");
    EXPECT_FALSE(rig.label("expiry")->isVisible());
    EXPECT_FALSE(rig.label("none")->isVisible());
    // Rows are named after the device id and not the phone's name, so they can be found whatever
    // the phone is called.
    QWidget* row = rig.view->findChild<QWidget*>("phone:" + rig.pippet->devices().first().device_id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel*>("name")->text(), "Ada's iPhone");
    // Both times come from the rig's clock, which has not moved since the pairing.
    EXPECT_EQ(row->findChild<QLabel*>("line")->text(), "Paired now \u00B7 last seen now");
    EXPECT_EQ(row->findChild<QPushButton*>("call"), nullptr) << "no push token";
    // The rig creates no key in its apns folder. The path reads ~/apns because the rig's own
    // folder is also passed in as the home folder.
    EXPECT_EQ(rig.label("ringing")->text(),
              "Needs the APNs key: put AuthKey_<KEYID>.p8 in ~/apns so Wren can ring your iPhone.");

    // Removed while the code is spent: the box says it ran out.
    row->findChild<QPushButton*>("remove")->click();
    rig.settle();
    EXPECT_TRUE(rig.pippet->devices().isEmpty());
    // The box is spent both times, but its title depends on whether the phone that used the code
    // is still paired.
    EXPECT_EQ(rig.model->spentTitle(), "This code ran out.");
    EXPECT_TRUE(rig.label("none")->isVisible());

    // A new code with no route: the box says why.
    rig.host.reset();
    rig.view->findChild<QPushButton*>("newCode")->click();
    rig.settle();
    EXPECT_EQ(rig.model->box(), PippetPairModel::Box::noLink);
    EXPECT_EQ(rig.model->noLinkText(), "not on a tailnet");
    rig.view->findChild<QCheckBox*>("simulator")->setChecked(true);
    EXPECT_EQ(rig.model->box(), PippetPairModel::Box::link) << "the simulator's link needs no route";
}

TEST(PippetPairView, AnExpiredCodeIsReplacedWhenTheWindowOpens)
{
    PairWindowRig rig;
    // The code is made before the window opens, so the first comparison shows that opening alone
    // does not replace it.
    rig.pippet->newCode();
    const QString first = rig.pippet->code()->value;
    rig.view->show();
    rig.settle();
    EXPECT_EQ(rig.pippet->code()->value, first) << "a code still valid is shown as it is";
    rig.view->hide();
    // The window is hidden while the time passes, so the new code is the result of opening it
    // again. After 601'000 the old code counts as expired.
    rig.clock.advance(601'000);
    rig.view->show();
    rig.settle();
    EXPECT_NE(rig.pippet->code()->value, first);
}

namespace {

// Pairs a phone and gives it a push token, as the phone app does once paired.
QString pairRingablePhone(PairWindowRig& rig, const QString& name = "Ada's iPhone")
{
    // The service must already hold a code when this is called, since its value is used without a
    // check; showing the window first sees to that.
    HttpRequest pair;
    pair.method = "POST";
    pair.path = "/pippet/pair";
    pair.body = QJsonDocument(QJsonObject{{"code", rig.pippet->code()->value}, {"device_name", name}}).toJson();
    rig.pippet->handle(pair, [](HttpAnswer) {});
    rig.settle();
    // The first device is the new phone only while no other is paired, so this helper suits one
    // phone per rig.
    const QString id = rig.pippet->devices().first().device_id;
    rig.pippet->setPush(QString(64, 'a'), QString("production"), id);
    // A second round of events, because Call belongs to phones with a push token and this one has
    // only just been given its token.
    rig.settle();
    return id;
}

} // namespace

TEST(PippetPairView, OnLinuxTheWindowSaysPlainlyThatICloudPairingIsNotAvailable)
{
    testshots::rerunAt(2);
    QTemporaryDir shots;
    for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        // Set before the rig is built, so the view takes on the scheme from the start.
        QGuiApplication::setPalette(Palette::qpalette(scheme));
        PairWindowRig rig;
        rig.view->show();
        rig.settle();
        // The switch still exists as a child and is only hidden, so findChild gives a widget that
        // can be asked.
        EXPECT_FALSE(rig.view->findChild<QCheckBox*>("icloud")->isVisible()) << "no switch without a record store";
        QLabel* line = rig.label("icloudStatus");
        ASSERT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), "Pairing through iCloud isn't available on Linux.");
        const char* name = scheme == Palette::Scheme::dark ? "dark" : "light";
        const QString path = testshots::save(*rig.view, shots.path(),
                                             QStringLiteral("pair-linux-%1-x%2").arg(name).arg(testshots::ratio()));
        // The sentence is drawn where the label is, in its own colour on the window's ground.
        const QImage shot(path);
        const qreal r = testshots::ratio();
        // mapTo and size are in points and the picture is in pixels, so both are multiplied by the
        // ratio: at ratio 2 a label at (10, 20) is found at (20, 40).
        const QRect at(line->mapTo(rig.view.get(), QPoint(0, 0)) * r, line->size() * r);
        const QImage area = shot.copy(at);
        const QRgb ground = rig.view->palette().color(QPalette::Window).rgb();
        // The label's area must have the window's own colour behind the text in both schemes;
        // alpha is masked out before comparing.
        EXPECT_EQ(testpictures::ground(area, area.rect()) & 0xffffff, ground & 0xffffff) << name;
        EXPECT_FALSE(testshots::inkBox(area, ground).isEmpty()) << "the line draws nothing in " << name;
        // A cut-off text would still leave some ink, so the drawn part must also fill more than
        // half of the label's width.
        EXPECT_GT(testshots::inkBox(area, ground).width(), area.width() / 2) << "a whole sentence, not a stub";
    }
    // The palette belongs to the whole application, so the light one is put back for the tests
    // that follow.
    QGuiApplication::setPalette(Palette::qpalette(Palette::Scheme::light));
}

TEST(PippetPairView, TheICloudSwitchAndCallFollowTheRecordAndTheRinger)
{
    testshots::rerunAt(2);
    QTemporaryDir shots;
    PairWindowRig rig;
    // Turned on before the window is shown; with the rig's default of false the switch would stay
    // hidden.
    rig.icloudAvailable = true;
    rig.icloudStatus = "Your iPhone can pair through iCloud (same Apple ID)";
    rig.view->show();
    rig.settle();
    auto* icloud = rig.view->findChild<QCheckBox*>("icloud");
    ASSERT_TRUE(icloud->isVisible());
    EXPECT_EQ(icloud->text(), "Or pair by iCloud (same Apple ID, no QR)");
    EXPECT_TRUE(icloud->isChecked());
    EXPECT_EQ(rig.label("icloudStatus")->text(), "Your iPhone can pair through iCloud (same Apple ID)");
    icloud->click();
    EXPECT_EQ(rig.icloudSet, QStringList{"off"});
    // The switch is checked after the click as well as the recorded call, so the box and the
    // stored state must agree.
    EXPECT_FALSE(icloud->isChecked());
    icloud->click();
    EXPECT_EQ(rig.icloudSet, (QStringList{"off", "on"}));

    // A phone with a push token has Call, which rings with the test reason.
    const QString id = pairRingablePhone(rig);
    QWidget* row = rig.view->findChild<QWidget*>("phone:" + id);
    ASSERT_NE(row, nullptr);
    auto* call = row->findChild<QPushButton*>("call");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->toolTip(), "Wren rings this iPhone like a phone call");
    call->click();
    EXPECT_EQ(rig.rung, QStringList{"this is a test call from your computer. Can you hear me?"});
    rig.ringStatus = QString("Ringing your iPhone") + QChar(0x2026);
    // ringStatus is a plain member of the rig and changing it notifies nobody, so the model's
    // signal is sent by hand to make the window read it.
    emit rig.model->changed();
    EXPECT_EQ(rig.label("ringing")->text(), rig.ringStatus);

    // What is drawn: the switch, its line, the row's Call and the ringing line each show.
    const QString path
        = testshots::save(*rig.view, shots.path(), QStringLiteral("pair-ringing-x%1").arg(testshots::ratio()));
    const QImage shot(path);
    const qreal r = testshots::ratio();
    const QRgb ground = rig.view->palette().color(QPalette::Window).rgb();
    for (QWidget* w : std::initializer_list<QWidget*>{
             icloud, rig.label("icloudStatus"),
             rig.view->findChild<QWidget*>("phone:" + id)->findChild<QPushButton*>("call"), rig.label("ringing")}) {
        // Cuts each widget out of the picture, scaled from points to pixels, so ink from its
        // neighbours cannot hide a widget that draws nothing.
        const QImage area = shot.copy(QRect(w->mapTo(rig.view.get(), QPoint(0, 0)) * r, w->size() * r));
        EXPECT_FALSE(testshots::inkBox(area, ground).isEmpty()) << w->objectName().toStdString() << " draws nothing";
    }
}

TEST(PippetPairView, LongTextsKeepTheirPlaceAndTheRowsMoveWithTheClock)
{
    PairWindowRig rig;
    rig.view->show();
    rig.settle();
    // A name of the longest kept, and a ringing line that wraps.
    const QString name = QString("Ada's iPhone with a very long name that goes on and on ") + QString(9, 'x');
    ASSERT_EQ(name.size(), 64);
    const QString id = pairRingablePhone(rig, name);
    rig.ringStatus = "Couldn't ring: Ada's iPhone: the push service refused the token (BadDeviceToken); Ben's iPhone: "
                     "the push service refused the token (BadDeviceToken)";
    emit rig.model->changed();
    rig.settle();
    QWidget* box = rig.view->findChild<QWidget*>("codeBox");
    QWidget* divider = rig.view->findChild<QWidget*>("divider");
    ASSERT_NE(divider, nullptr);
    QLabel* ringing = rig.label("ringing");
    // One line of text is about one font height tall, so more than one and a half means at least
    // two lines. With a font height of 16 the limit is 24: a single line stays below it, two reach
    // 32. Unless the text wraps, the height check further down would prove little.
    ASSERT_GT(ringing->heightForWidth(ringing->width()), ringing->fontMetrics().height() * 3 / 2) << "it wraps";
    // The widgets may have different parents, so their places are brought into the view's
    // coordinates before being compared.
    const auto at = [&](QWidget* w) { return QRect(w->mapTo(rig.view.get(), QPoint(0, 0)), w->size()); };
    EXPECT_LT(at(box).bottom(), at(divider).top()) << "the code box stays above the divider";
    EXPECT_LT(at(divider).bottom(), at(rig.label("pairedHeading")).top());
    // Uses the height the text needs and not the height the label was given, so a label squeezed
    // by the layout does not pass.
    EXPECT_LE(at(ringing).top() + ringing->heightForWidth(ringing->width()), rig.view->height())
        << "the ringing line is shown whole";
    QWidget* row = rig.view->findChild<QWidget*>("phone:" + id);
    auto* label = row->findChild<QLabel*>("name");
    EXPECT_EQ(label->text(), name) << "the whole name is kept";
    EXPECT_LE(at(label).right(), at(row->findChild<QPushButton*>("call")).left()) << "the name stops before Call";
    EXPECT_LE(at(row).right(), rig.view->width());

    // "last seen" moves on while the window stays open.
    QLabel* line = row->findChild<QLabel*>("line");
    EXPECT_TRUE(line->text().endsWith("last seen now")) << line->text().toStdString();
    rig.clock.advance(3 * 60'000);
    // The rig's clock jumped three minutes, but nothing tells the window. It has to notice by
    // itself in real time, so the test waits up to five seconds for the text to change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !line->text().endsWith("last seen now"); }, 5000))
        << line->text().toStdString();
    // Compares pointers: the text changed within the same row widget, which also means that the
    // line pointer held over the wait is still good.
    EXPECT_EQ(rig.view->findChild<QWidget*>("phone:" + id), row) << "the row itself stays";
}

// The app's pairing window: its "Turn on Calls" turns the phone feature on.
TEST(PippetPairView, TheAppsWindowTurnsCallsOn)
{
    // This test works on the application's shared switches and not on a rig, so the old state is
    // kept and put back at the end.
    const bool was = Features::on(Feature::phone);
    // Has to be off before the window opens, because the button is only visible while calls are
    // off.
    Features::shared().setSwitch(Feature::phone, false);
    PippetPair::show();
    PippetPairView* view = nullptr;
    // PippetPair::show is called without taking anything back, so the window is looked for among
    // the top-level widgets. Asking for a visible one passes over any hidden pairing window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<PippetPairView*>(w); v && v->isVisible())
            view = v;
    ASSERT_TRUE(view);
    auto* turnOn = view->findChild<QPushButton*>("turnOnCalls");
    ASSERT_TRUE(turnOn && turnOn->isVisible());
    turnOn->click();
    // No handler is connected in this test, so the change must come from the application's own
    // wiring of the button.
    EXPECT_TRUE(Features::on(Feature::phone));
    EXPECT_FALSE(turnOn->isVisible());
    // The window is hidden first, then the switch goes back to its old state, so neither carries
    // over into later tests.
    view->hide();
    Features::shared().setSwitch(Feature::phone, was);
}
