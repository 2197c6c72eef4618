#include "gui/guard/alert_dialogs.h"
#include "gui/guard/standing_alerts.h"

#include "base/shell/app_name.h"
#include "base/shell/menu_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using gui::AlertDialogs;

namespace {
const platform::Alert otherBuild{
    QStringLiteral("Hobbet Dev is also running"),
    QStringLiteral("Two copies fight over the screenshot keys."),
    {QStringLiteral("Quit Hobbet Dev"), QStringLiteral("Quit Q&A Tool"), QStringLiteral("Keep Both")},
    true};

// Clicks a button of the modal alert once it is up; the test fails if none appears.
void clickWhenShown(int index)
{
    QTimer::singleShot(0, [index] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            clickWhenShown(index); // not up yet: look again on the next turn
            return;
        }
        QList<QAbstractButton*> ordered;
        for (QAbstractButton* b : box->buttons())
            ordered << b;
        // The box's own order is its layout's; pick by the label the alert gave.
        const QString want = otherBuild.buttons[index];
        for (QAbstractButton* b : ordered)
            if (b->text().replace("&&", "&") == want)
                b->click();
    });
}
} // namespace

TEST(AlertDialogs, BoxCarriesTheAlert)
{
    QList<QAbstractButton*> buttons;
    const auto box = AlertDialogs::makeBox(otherBuild, &buttons);
    EXPECT_EQ(box->text(), otherBuild.message);
    EXPECT_EQ(box->informativeText(), otherBuild.informative);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    ASSERT_EQ(buttons.size(), 3);
    // In order; an "&" in a name is shown, not taken as a mnemonic.
    EXPECT_EQ(buttons[0]->text(), "Quit Hobbet Dev");
    EXPECT_EQ(buttons[1]->text(), "Quit Q&&A Tool");
    EXPECT_EQ(buttons[2]->text(), "Keep Both");
    EXPECT_EQ(box->defaultButton(), buttons[0]);
}

TEST(AlertDialogs, TheBoxSpeaksOfThisDesktopWhileTheAlertKeepsItsWords)
{
    // The prerequisite alert as its rule writes it; the log and the simulated desktop keep these
    // words, the box on screen shows the Linux ones.
    const platform::Alert prerequisite{QStringLiteral("Zephle needs one thing on this Mac"),
                                       QStringLiteral("Run the commands in Terminal, then reopen Zephle."),
                                       {QStringLiteral("Show in Finder"), QStringLiteral("Later")}};
    QList<QAbstractButton*> buttons;
    const auto box = AlertDialogs::makeBox(prerequisite, &buttons);
    EXPECT_EQ(box->text(), "Zephle needs one thing on this computer");
    EXPECT_EQ(box->informativeText(), "Run the commands in a terminal, then reopen Zephle.");
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Show in File Manager");
    EXPECT_EQ(prerequisite.message, "Zephle needs one thing on this Mac");
}

TEST(AlertDialogs, ACommandOnItsOwnLineIsNeverBrokenAcrossTwo)
{
    // The prerequisite alert's block: the reason, then the command indented on its own line.
    const QString command = QStringLiteral("curl -fsSL https://claude.ai/install.sh | bash");
    const platform::Alert prerequisite{QStringLiteral("Hobbet needs one thing on this computer"),
                                       QStringLiteral("\u2022 Claude Code: Hobbet runs your own Claude.\n   ") + command
                                           + QStringLiteral("\n\nRun the commands in a terminal, then reopen Hobbet."),
                                       {QStringLiteral("Copy Commands"), QStringLiteral("Later")}};
    const auto box = AlertDialogs::makeBox(prerequisite, nullptr);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    // As drawn: the label holding the informative text is wide enough for the whole command.
    QLabel* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_TRUE(informative);
    const QString shown = informative->text();
    const QString line = shown.section(u'\n', 1, 1);
    EXPECT_EQ(line.trimmed().replace(QChar(0x00A0), u' '), command);
    EXPECT_FALSE(line.trimmed().contains(u' ')) << "no space the label may break at";
    EXPECT_GE(informative->contentsRect().width(), informative->fontMetrics().horizontalAdvance(line))
        << "the command fits on one line";
    EXPECT_TRUE(shown.contains(u"Run the commands in a terminal")) << "the prose still wraps as it will";
    box->close();
}

TEST(AlertDialogs, NoButtonsGiveOneConfirmingButton)
{
    QList<QAbstractButton*> buttons;
    const auto box
        = AlertDialogs::makeBox({QStringLiteral("Couldn't move it"), QStringLiteral("Drag it."), {}}, &buttons);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "OK");
    EXPECT_EQ(box->defaultButton(), buttons[0]);
}

TEST(AlertDialogs, AnswersWithTheIndexOfTheButtonChosen)
{
    AlertDialogs dialogs;
    for (int index : {0, 1, 2}) {
        clickWhenShown(index);
        EXPECT_EQ(dialogs.alert(otherBuild), index);
    }
}

TEST(AlertDialogs, QuitFromTheMenuEndsTheAppWithAnAlertOpen)
{
    // The alert's buttons cannot dismiss it by Escape or by its close button, so a quit that
    // asks windows to close first would be refused by it.
    const MenuContext ctx = MenuContext::standard();
    const QList<MenuItem> rows = MenuModel::menuContent(ctx);
    const auto quit = std::find_if(rows.begin(), rows.end(), [](const MenuItem& m) { return m.id == "quit"; });
    ASSERT_NE(quit, rows.end());
    ASSERT_TRUE(quit->action);

    int answered = -2;
    QTimer::singleShot(0, [&] { answered = AlertDialogs().alert(otherBuild); });
    // Once the alert is up, choose Quit from the menu.
    std::function<void()> whenUp = [&] {
        if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            QTimer::singleShot(10, whenUp);
            return;
        }
        quit->action();
    };
    QTimer::singleShot(0, whenUp);
    // Were the quit refused, this would end the loop with another status. The guard goes with
    // the test: left pending, it would quit whatever loop a later test runs ten seconds on.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(answered, -1) << "the alert ended without an answer";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AlertDialogs, AStandingAlertHoldsNothingUpAndCanBeTakenDown)
{
    AlertDialogs dialogs;
    const auto boxes = [] {
        QList<QMessageBox*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                out << b;
        return out;
    };
    // Answered by a button: the index, once, and the box is gone.
    QList<int> answers;
    dialogs.show(otherBuild, [&](int i) { answers << i; });
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "not modal";
    EXPECT_EQ(boxes().first()->windowTitle(), AppName::shown());
    for (QAbstractButton* b : boxes().first()->buttons())
        if (b->text() == "Keep Both")
            b->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(answers, QList<int>{2});
    EXPECT_TRUE(boxes().isEmpty());

    // Taken down before an answer (a later check found nothing missing): no answer comes.
    answers.clear();
    const std::function<void()> takeDown = dialogs.show(otherBuild, [&](int i) { answers << i; });
    ASSERT_EQ(boxes().size(), 1);
    takeDown();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(answers.isEmpty());
    takeDown(); // a second call finds nothing to do
}

// What floats over every window hears of each alert that is up, by the frame it is laid out to,
// and hears that none is left once it is answered or taken down; a modal one too.
TEST(AlertDialogs, TheAlertsThatAreUpAreToldByTheirFramesUntilTheyGo)
{
    AlertDialogs dialogs;
    gui::StandingAlerts& standing = gui::StandingAlerts::shared();
    QList<QList<platform::NsRect>> told;
    const QMetaObject::Connection c = QObject::connect(&standing, &gui::StandingAlerts::framesChanged,
                                                       [&](const QList<platform::NsRect>& f) { told << f; });
    const auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                return b;
        return static_cast<QMessageBox*>(nullptr);
    };
    const std::function<void()> takeDown = dialogs.show(otherBuild, [](int) {});
    QMessageBox* box = shown();
    ASSERT_TRUE(box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty() && !told.last().isEmpty(); }));
    ASSERT_EQ(told.last().size(), 1);
    const platform::NsRect f = told.last().first();
    EXPECT_EQ(QSizeF(f.width, f.height), QSizeF(box->frameGeometry().size())) << "the laid-out box, not a default";
    EXPECT_EQ(standing.frames(), told.last());
    takeDown();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.last().isEmpty(); }));
    EXPECT_TRUE(standing.frames().isEmpty());

    told.clear();
    bool toldInItsLoop = false;
    QTimer::singleShot(0, [&] {
        // Up while its own loop runs, then answered.
        toldInItsLoop = QTest::qWaitFor([&] { return !told.isEmpty() && !told.last().isEmpty(); });
        clickWhenShown(2);
    });
    EXPECT_EQ(dialogs.alert(otherBuild), 2);
    EXPECT_TRUE(toldInItsLoop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return told.last().isEmpty(); }));
    QObject::disconnect(c);
}

// The name prompt is titled with the app's own name, and gives back what was typed or nothing.
TEST(AlertDialogs, TheTextPromptIsTitledWithTheAppsName)
{
    for (const bool accept : {true, false}) {
        QString title;
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(0, answer);
                return;
            }
            title = dialog->windowTitle();
            dialog->setTextValue(QStringLiteral("Work"));
            accept ? dialog->accept() : dialog->reject();
        };
        QTimer::singleShot(0, answer);
        const std::optional<QString> typed = AlertDialogs::askText(
            QStringLiteral("New Folder"), QStringLiteral("New Folder"), QStringLiteral("Create"));
        EXPECT_EQ(title, AppName::shown());
        EXPECT_EQ(typed, accept ? std::optional<QString>(QStringLiteral("Work")) : std::nullopt);
    }
}
