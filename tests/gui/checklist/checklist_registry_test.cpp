// The checklist windows by scope over the real engine: one window per mission, brought back
// with the same board when asked again; the title follows the board's name and keeps the last
// one when a name comes back empty; the workspace board toggles from the dock's tile, and a
// closed window comes back as it was, with its filter and mode.
#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_view.h"
#include "base/shell/zephle.h"
#include "gui/checklist/checklist_window.h"
#include "gui/checklist/checklist_window_view.h"
#include "gui/shell/kept_window.h"
#include "support/scoped_variable.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A mission of the home, as the engine finds an agent: its folder with a persona.
void registryMission(const QString& name)
{
    const QString dir = Zephle::home() + "/agents/" + name;
    QDir().mkpath(dir);
    QFile persona(dir + "/persona.md");
    ASSERT_TRUE(persona.open(QIODevice::WriteOnly));
    persona.write("# " + name.toUtf8() + "\n");
}

bool registrySettled(ChecklistModel* board)
{
    return board && QTest::qWaitFor([&] { return board->running() == 0 && !board->name().isEmpty(); }, 20000);
}

} // namespace

TEST(ChecklistRegistry, OneWindowPerScopeBroughtBackWithItsBoardAndTitledByItsName)
{
    support::ScopedVariable root("ZEPHLE_ROOT", support::engineRoot().toUtf8());
    registryMission("parcel-watch");
    registryMission("garden");
    ChecklistWindow::open(QStringLiteral("parcel-watch"), QStringLiteral("Parcel watch"));
    QWidget* w = ChecklistWindow::window("mission:parcel-watch");
    ChecklistModel* board = ChecklistWindow::board("mission:parcel-watch");
    ASSERT_TRUE(w && board);
    EXPECT_EQ(w->windowTitle(), "Parcel watch · Checklist") << "the opener gives the first title";
    EXPECT_TRUE(w->isVisible());
    // 620 high (1100 wide, less where the screen is narrower).
    EXPECT_EQ(w->height(), std::min(620, w->screen()->availableGeometry().height()));
    ASSERT_TRUE(registrySettled(board));
    QCoreApplication::processEvents();
    EXPECT_EQ(board->mission(), "parcel-watch");
    EXPECT_EQ(w->windowTitle(), board->name() + " · Checklist") << "the title follows the board's name";

    // Asked again: the same window and board, reloaded.
    board->setIdea("Call the depot");
    board->addIdea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->running() == 0 && board->everything().size() == 1; }, 20000));
    w->close();
    EXPECT_FALSE(w->isVisible());
    auto* view = w->findChild<ChecklistWindowView*>();
    ASSERT_NE(view, nullptr);
    view->view().setMode("board");
    board->setFilter(QStringLiteral("api"));
    ChecklistWindow::open(QStringLiteral("parcel-watch"), QStringLiteral("Another title"));
    EXPECT_EQ(ChecklistWindow::window("mission:parcel-watch"), w);
    EXPECT_EQ(ChecklistWindow::board("mission:parcel-watch"), board);
    EXPECT_TRUE(w->isVisible()) << "a closed window comes back";
    EXPECT_EQ(w->windowTitle(), board->name() + " · Checklist") << "the title is left as it was";
    EXPECT_EQ(view->view().mode(), "board") << "its mode as it was";
    EXPECT_EQ(board->filter(), "api") << "its filter as it was";
    EXPECT_GE(board->running(), 1) << "and its board reloads";
    ASSERT_TRUE(registrySettled(board));

    // Another mission: another window.
    ChecklistWindow::open(QStringLiteral("garden"), QStringLiteral("Garden"));
    EXPECT_NE(ChecklistWindow::window("mission:garden"), w);
    ASSERT_TRUE(registrySettled(ChecklistWindow::board("mission:garden")));
}

TEST(ChecklistRegistry, TheWorkspaceBoardTogglesFromTheDockAndKeepsItsTitleOnAnEmptyName)
{
    support::ScopedVariable root("ZEPHLE_ROOT", support::engineRoot().toUtf8());
    QTemporaryDir space;
    QDir().mkpath(space.filePath("api/.git"));
    const QString folder = QDir::cleanPath(space.path());
    QDir().mkpath(Zephle::home());
    QFile f(Zephle::home() + "/workspaces.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"zeta", QJsonObject{{"folder", "/nowhere"}}},
                                      {"parcels", QJsonObject{{"folder", folder}}}})
                .toJson());
    f.close();
    ASSERT_EQ(ChecklistWindow::workspaceFolder(), (std::pair<QString, QString>{"parcels", folder}));

    ChecklistWindow::toggleWorkspace();
    const QString key = "repo:" + folder;
    QWidget* w = ChecklistWindow::window(key);
    ChecklistModel* board = ChecklistWindow::board(key);
    ASSERT_TRUE(w && board);
    ASSERT_TRUE(registrySettled(board));
    EXPECT_TRUE(board->showAll);
    EXPECT_TRUE(board->workspace()) << "the folder is a workspace's: its whole board";
    ASSERT_TRUE(QTest::qWaitFor([&] { return KeptWindow::inFront(w); }, 5000));
    const QString title = w->windowTitle();
    EXPECT_TRUE(title.endsWith(" · Checklist"));

    // In front: the tile closes it; closed, the tile brings the same window back.
    ChecklistWindow::toggleWorkspace();
    EXPECT_FALSE(w->isVisible());
    ChecklistWindow::toggleWorkspace();
    EXPECT_EQ(ChecklistWindow::window(key), w);
    EXPECT_TRUE(w->isVisible());
    ASSERT_TRUE(registrySettled(board));

    // A show whose name is empty leaves the title as it was: the engine is swapped for one that
    // answers with an empty name.
    QTemporaryDir dir;
    const QString fake = dir.filePath("bin/zephle");
    QDir().mkpath(dir.filePath("bin"));
    QFile s(fake);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("#!/bin/sh\nprintf '{\"name\": \"\", \"items\": []}'\n");
    s.close();
    s.setPermissions(s.permissions() | QFile::ExeOwner);
    support::ScopedVariable other("ZEPHLE_ROOT", dir.path().toUtf8());
    board->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return board->running() == 0 && board->everything().isEmpty(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), title);
    w->close();
}
