/*
 * Works the Enhance window and its pill through EnhanceWindow's static calls, and the saved asks
 * through EnhanceHistory, then compares what they show or hold with what was asked. An
 * EnhanceCheckCount prints the outcomes and adds up the failures, which become the exit status 0
 * or 1. The pill check is one chain: each drag starts from where the last one left the pill, and
 * the run loop turns before a result is read. The checks use the user's own settings and history,
 * so they clean up after their steps.
 */
#include "gui/enhance/checks/enhance_checks.h"

#include "base/devmodes/process_control.h"
#include "base/enhance/enhance_history.h"
#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_page.h"
#include "base/enhance/enhance_recent.h"
#include "base/enhance/enhance_settings.h"
#include "base/foundation/stored_file.h"
#include "base/shell/zephle.h"
#include "gui/enhance/enhance_window.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QUuid>
#include <QWidget>
#include <algorithm>

namespace {

struct EnhanceCheckCount {
    devmodes::ProcessControl& io;
    int failures = 0;
    // "PASS name  (detail)", or "ok   text" for the recent check's marks.
    void pass(const QString& name, bool held, const QString& detail = {})
    {
        io.print((held ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + name
                 + (detail.isEmpty() ? QString() : QStringLiteral("  (") + detail + u')'));
        failures += held ? 0 : 1;
    }
    // The ok is padded to the four letters of FAIL, so the texts line up in one column.
    void mark(bool held, const QString& text)
    {
        io.print((held ? QStringLiteral("ok  ") : QStringLiteral("FAIL")) + u' ' + text);
        failures += held ? 0 : 1;
    }
};

// screenAt() gives null for a point outside the screens, so the primary screen steps in. With no
// screen at all the empty rectangle contains nothing, and a check against it fails.
QRect enhanceCheckArea(QPoint p)
{
    QScreen* s = QGuiApplication::screenAt(p);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

QString enhanceXY(QPoint p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); }

} // namespace

namespace EnhanceChecks {

int pillCheck(devmodes::ProcessControl& io)
{
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    const QString key = enhance_settings::pillAt.key;
    // An optional keeps a place never saved apart from a saved one, so restore() can remove the
    // key again.
    const std::optional<QVariant> saved = defaults.object(key);
    // Runs only where it is called, so each return after the key is removed needs the call before
    // it.
    auto restore = [&] {
        if (saved)
            defaults.set(key, *saved);
        else
            defaults.remove(key);
    };
    auto wait = [&io](qint64 ms) { io.runLoop(ms, 0); };
    // Dropped first, so a key found after the drag was written during this check.
    defaults.remove(key);
    EnhanceWindow::open();
    wait(1000);
    QWidget* window = EnhanceWindow::window();
    if (!window) {
        restore();
        io.print(QStringLiteral("FAIL no window"));
        return 1;
    }
    // The reference for the reopening below, taken before the fold and before the pill moves.
    const QRect w0 = window->frameGeometry();
    EnhanceWindow::fold();
    wait(500);
    QWidget* pill = EnhanceWindow::pill();
    if (!pill || !pill->isVisible()) {
        restore();
        io.print(QStringLiteral("FAIL no pill"));
        return 1;
    }
    EnhanceCheckCount c{io};
    c.pass(QStringLiteral("folded: the pill shows and the window hides"), pill->isVisible() && !window->isVisible());

    const QRect p0 = pill->frameGeometry();
    const QPointF c0 = QRectF(p0).center();
    // As with a real press, the first call comes at the grab point. The twenty steps of (-10, -6)
    // add up to (-200, -120), where the release happens too.
    EnhanceWindow::dragPill(c0);
    for (int i = 1; i <= 20; ++i)
        EnhanceWindow::dragPill(c0 + QPointF(-10 * i, -6 * i));
    EnhanceWindow::endPillDrag(c0 + QPointF(-200, -120));
    wait(300);
    const QRect p1 = pill->frameGeometry();
    // Positions are whole numbers, so a difference below 1 means an exact match: from 900,700 the
    // pill must land on 700,580.
    c.pass(QStringLiteral("a drag moves it with the mouse"),
           std::abs(p1.x() - (p0.x() - 200)) < 1 && std::abs(p1.y() - (p0.y() - 120)) < 1,
           QStringLiteral("from ") + enhanceXY(p0.topLeft()) + QStringLiteral(" to ") + enhanceXY(p1.topLeft()));
    c.pass(QStringLiteral("the shape is the same"), p1.size() == p0.size(),
           QStringLiteral("%1\u00D7%2").arg(p1.width()).arg(p1.height()));
    c.pass(QStringLiteral("its place is saved as it moves"),
           defaults.contains(key) && EnhancePage::pointFrom(defaults.stringValue(key)) == pill->pos());
    c.pass(QStringLiteral("still folded after a drag"), pill->isVisible() && !window->isVisible());

    const QPointF c1 = QRectF(p1).center();
    // Read before the throw, so the pill must stay within the screen it was on, less any space
    // that panels reserve.
    const QRect v = enhanceCheckArea(c1.toPoint());
    EnhanceWindow::dragPill(c1);
    EnhanceWindow::dragPill(c1 + QPointF(-5000, -5000));
    EnhanceWindow::endPillDrag(c1 + QPointF(-5000, -5000));
    wait(300);
    const QRect p2 = pill->frameGeometry();
    c.pass(QStringLiteral("dragged far off: it stays on the screen"), v.contains(p2),
           QStringLiteral("pill %1 in %2\u2026%3 \u00D7 %4\u2026%5")
               .arg(enhanceXY(p2.topLeft()))
               .arg(v.left())
               .arg(v.left() + v.width())
               .arg(v.top())
               .arg(v.top() + v.height()));

    const QPointF c2 = QRectF(p2).center();
    EnhanceWindow::dragPill(c2);
    EnhanceWindow::dragPill(c2 + QPointF(300, 200));
    EnhanceWindow::endPillDrag(c2 + QPointF(300, 200));
    wait(300);
    // Read before the click below, whose 1 point of movement must not shift the place the pill
    // returns to.
    const QPoint left = pill->pos();

    const QPointF c3 = QRectF(pill->frameGeometry()).center();
    EnhanceWindow::dragPill(c3);
    EnhanceWindow::dragPill(c3 + QPointF(1, 0));
    EnhanceWindow::endPillDrag(c3 + QPointF(1, 0));
    wait(500);
    c.pass(QStringLiteral("a click (1 pt of movement) opens Enhance"), window->isVisible() && !pill->isVisible());
    c.pass(QStringLiteral("the window opens where it was, not where the pill went"), window->frameGeometry() == w0,
           QStringLiteral("window ") + enhanceXY(window->frameGeometry().topLeft()));
    EnhanceWindow::fold();
    wait(500);
    c.pass(QStringLiteral("folding again: the pill comes back where you left it"), pill->pos() == left,
           enhanceXY(pill->pos()));
    EnhanceWindow::open();
    wait(300);
    window->close();
    // Moving the pill writes the key, so the user's value goes back after the last step that shows
    // or moves it.
    restore();
    io.print(c.failures == 0 ? QStringLiteral("all passed") : QStringLiteral("%1 failed").arg(c.failures));
    return c.failures == 0 ? 0 : 1;
}

int recentCheck(devmodes::ProcessControl& io, const QString& out)
{
    EnhanceCheckCount c{io};
    const EnhanceHistory::Deps deps;
    const QList<EnhanceHistory::Item> items = EnhanceHistory::recent(deps, 20);
    qsizetype fromRuns = 0;
    // Starts from the size limit, so one mark covers both rules. Equal times pass: 10, 10, 7 is in
    // order, 7, 10 is not.
    bool ordered = items.size() <= 20;
    for (qsizetype i = 0; i < items.size(); ++i) {
        fromRuns += items[i].fromRun ? 1 : 0;
        if (i + 1 < items.size() && items[i].at < items[i + 1].at)
            ordered = false;
    }
    io.print(QStringLiteral("recent asks listed: %1 (%2 from runs)").arg(items.size()).arg(fromRuns));
    c.mark(ordered, QStringLiteral("at most 20, newest first"));

    const QString older = QStringLiteral("20261008-080629");
    const auto it
        = std::find_if(items.begin(), items.end(), [&](const EnhanceHistory::Item& i) { return i.id == older; });
    // The run may not be among the 20 listed; then a plain line is printed that counts neither
    // way.
    if (it != items.end()) {
        EnhanceModel probe;
        EnhanceHistory::open(deps, *it, probe);
        // A reopened run must leave entry() empty, while a reopened save carries its id, as
        // checked further down.
        c.mark(!probe.draft().isEmpty() && probe.shots().isEmpty() && !probe.entry(),
               QStringLiteral("the 08:06 run reopens with its words and no pictures"));
        c.mark(probe.note().has_value(), QStringLiteral("and a note that its pictures were not kept"));
    } else {
        io.print(QStringLiteral("(the 08:06 run isn't here)"));
    }

    // A made-up ask of our own, saved, listed, reopened, saved twice more and removed.
    EnhanceModel mine;
    // The random part keeps the title apart from earlier entries, and the second line shows
    // whether the title stops at the line break.
    mine.setDraft(QStringLiteral("Recent check ") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(6)
                  + QStringLiteral("\nsecond line"));
    mine.setResult(QStringLiteral("<prompt>x</prompt>"));
    QImage tiny(4, 4, QImage::Format_ARGB32);
    tiny.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "PNG");
    mine.setShots({EnhanceShot{QUuid::createUuid(), png, QStringLiteral("a note")}});
    EnhanceHistory::save(deps, mine, false);
    const QString id = mine.entry().value_or(QString());
    const QList<EnhanceHistory::Item> after = EnhanceHistory::recent(deps, 20);
    c.mark(!id.isEmpty() && !after.isEmpty() && after.first().id == id
               && after.first().title == mine.draft().section(u'\n', 0, 0),
           QStringLiteral("the new ask is listed first, titled by its first line"));
    EnhanceModel back;
    // first() needs a non-empty list; without one, back stays blank and the next mark fails.
    if (!after.isEmpty())
        EnhanceHistory::open(deps, after.first(), back);
    c.mark(back.draft() == mine.draft() && back.shots().size() == 1 && back.shots().first().png == png
               && back.shots().first().note == QStringLiteral("a note") && back.entry() == id,
           QStringLiteral("it reopens with its words, its picture and its note"));
    // back carries the saved id, so both saves must land on one entry. The sent save comes first,
    // to show that the unsent one after it does not clear the mark.
    EnhanceHistory::save(deps, back, true);
    EnhanceHistory::save(deps, back, false);
    const QList<EnhanceHistory::Item> again = EnhanceHistory::recent(deps, 200);
    const qsizetype copies
        = std::count_if(again.begin(), again.end(), [&](const EnhanceHistory::Item& i) { return i.id == id; });
    c.mark(copies == 1, QStringLiteral("saved again, it stays one entry"));
    const QString dir = Zephle::home() + QStringLiteral("/enhance/history/") + id;
    const auto bytes = foundation::stored::whole(dir + QStringLiteral("/entry.json"));
    const std::optional<EnhanceHistory::Entry> e = bytes ? EnhanceHistory::Entry::fromJson(*bytes) : std::nullopt;
    c.mark(e && e->sent && e->notes == QStringList{QStringLiteral("a note")},
           QStringLiteral("its record says sent after a later unsent save"));
    // With an empty id, dir would be the whole history folder, and a slash could lead to some
    // other folder; removeRecursively() would delete whatever it names.
    if (!id.isEmpty() && !id.contains(u'/'))
        QDir(dir).removeRecursively();
    c.mark(!QFileInfo::exists(dir), QStringLiteral("removed again"));

    // The window as it shows now, into `out`.
    EnhanceWindow::open();
    // Gives the window time to appear and paint; the picture itself counts neither as a pass nor
    // as a failure.
    io.runLoop(500, 0);
    if (QWidget* w = EnhanceWindow::window(); w && w->isVisible())
        w->grab().toImage().save(out, "PNG");
    io.print(c.failures == 0 ? QStringLiteral("all passed") : QStringLiteral("SOME FAILED"));
    return c.failures == 0 ? 0 : 1;
}

} // namespace EnhanceChecks
