#pragma once
// A checklist window's content over the real engine in a scratch data home: the board model
// asks through the windows' own dialogs, the view keeps its mode in scratch settings and runs
// its practice run on a scheduler the test drives. Helpers find the open prompt and answer it
// as a person would, and read the engine's store.
#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_rig.h"
#include "base/checklist/checklist_workspace.h"
#include "base/foundation/clock.h"
#include "gui/checklist/checklist_dialogs.h"
#include "gui/checklist/checklist_table.h"
#include "gui/checklist/checklist_table_model.h"
#include "gui/checklist/checklist_window_view.h"
#include "platform/defaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

namespace checklistwindowtest {

struct WindowRig {
    ChecklistRig engine;
    QString folder = QStringLiteral("/work/projects/parcels");
    platform::Defaults defaults{"test", engine.dir.filePath("defaults.json")};
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    std::unique_ptr<QWidget> window;
    ChecklistWindowView* view = nullptr;

    // Rows laid down in the engine's store for the folder's board before the window opens.
    explicit WindowRig(const QJsonArray& rows = {}, const QString& mode = QString(),
                       std::function<void(WindowRig&)> before = {})
    {
        if (before)
            before(*this);
        ChecklistModel::Deps d = engine.deps();
        d.prompts = ChecklistDialogs::prompts();
        engine.model = std::make_unique<ChecklistModel>(d);
        if (!rows.isEmpty())
            engine.store(QStringLiteral("repo:") + folder, rows);
        if (!mode.isEmpty())
            defaults.set("checklist.mode", mode);
        window = std::make_unique<QWidget>();
        auto* col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        view = new ChecklistWindowView(board(), {&defaults, &scheduler}, window.get());
        col->addWidget(view);
        window->resize(1100, 620);
        window->show();
        board().showAll = true;
        board().load(folder);
        EXPECT_TRUE(settle());
    }

    ChecklistModel& board() { return *engine.model; }
    bool settle()
    {
        const bool done = QTest::qWaitFor([&] { return board().running() == 0; }, 20000);
        QCoreApplication::processEvents();
        return done;
    }

    // The rows of the engine's store, read afresh by another engine run.
    QJsonArray stored()
    {
        QProcess p;
        QProcessEnvironment env = engine.deps().engine.environment();
        p.setProcessEnvironment(env);
        p.start(engine.realEngine, {"checklist", "--by", "bram", "--json", "--repo", folder, "--", "show"});
        EXPECT_TRUE(p.waitForFinished(20000));
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("items").toArray();
    }
    QJsonObject storedRow(qint64 id)
    {
        for (const QJsonValue& v : stored())
            if (v.toObject().value("id").toInteger() == id)
                return v.toObject();
        return {};
    }

    ChecklistTable* table() { return view->table(); }
    // Clicks the line of a row, with `mods` (Ctrl to tick more).
    void clickLine(qint64 id, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const int row = table()->lineOf(id);
        ASSERT_GE(row, 0) << id;
        const QRect r = table()->visualRect(table()->model()->index(row, 2));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, mods, r.center());
        QCoreApplication::processEvents();
    }
    // A secondary click on a row's line, as the window system delivers it; the menu it opens.
    QMenu* menuOn(qint64 id)
    {
        const int row = table()->lineOf(id);
        EXPECT_GE(row, 0) << id;
        const QPoint at = table()->visualRect(table()->model()->index(row, 2)).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, table()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table()->viewport(), &e);
        QCoreApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    // The same on a board card.
    template <typename Column> QMenu* menuOnCard(Column* column, qint64 id)
    {
        const QPoint at = column->cardRect(id).center();
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, column->cards()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(column->cards()->viewport(), &e);
        QCoreApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
};

// The entry at `path` of an open menu ("Estimate", "1d").
inline QAction* entry(QMenu* menu, const QStringList& path)
{
    for (int i = 0; menu && i < path.size(); ++i) {
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == path.at(i))
                found = a;
        if (!found)
            return nullptr;
        if (i + 1 == path.size())
            return found;
        menu = found->menu();
    }
    return nullptr;
}

inline QStringList labels(QMenu* menu)
{
    QStringList out;
    if (!menu)
        return out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

// The prompt open now, once it is.
inline QDialog* prompt()
{
    QDialog* d = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("checklistPrompt") && w->isVisible())
                    d = qobject_cast<QDialog*>(w);
            return d != nullptr;
        },
        5000);
    return d;
}

inline QMessageBox* alert()
{
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("checklistAlert") && w->isVisible())
                    box = qobject_cast<QMessageBox*>(w);
            return box != nullptr;
        },
        5000);
    return box;
}

// Types into a prompt's field as a person would: everything selected, then the keys.
inline void type(QLineEdit* field, const QString& text)
{
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        QTest::keyClicks(field, text);
}

inline void confirm(QDialog* d)
{
    ASSERT_NE(d, nullptr);
    auto* ok = d->findChild<QAbstractButton*>("promptConfirm");
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace checklistwindowtest
