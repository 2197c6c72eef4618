#pragma once
// A simulated desktop for the paste route on the test's manual clock: the scene's requests
// and delays run on the same clock as the route's own waits, so a 2 s wait runs in
// microseconds and every effect lands in the scene's record with its time.
#include "base/foundation/clock.h"
#include "base/paste/paste_deps.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "platform/sim/sim_desktop.h"
#include "support/pictures.h"
#include "support/qt_printers.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

struct PasteRig {
    QTemporaryDir dir;
    foundation::ManualClock clock{1'800'000'000'000};
    foundation::ManualScheduler scheduler{clock};
    qint64 startMs = clock.nowMs();
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;
    std::unique_ptr<platform::Defaults> defaults;
    QStringList log;
    QStringList notices;
    // The notices the route took back while they showed.
    QStringList withdrawn;
    PasteDeps deps;

    // `scene` is the JSON of a scene file; "scene": 1 is added when missing.
    explicit PasteRig(const QByteArray& scene)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(scene);
        EXPECT_TRUE(doc.isObject()) << "the scene is not a JSON object: " << scene.constData();
        QJsonObject o = doc.object();
        if (!o.contains(QStringLiteral("scene")))
            o.insert(QStringLiteral("scene"), 1);
        auto hooks = std::make_shared<platform::sim::HookClock>(platform::sim::HookClock::Hooks{
            [this] { return clock.nowMs() - startMs; },
            [this](qint64 ms, std::function<void()> fn) { scheduler.after(ms, std::move(fn)); },
            [this](qint64 ms) { clock.advance(ms); }});
        QString reason;
        sim = platform::sim::SimDesktop::fromScene(o, dir.path(), &reason, hooks);
        EXPECT_TRUE(sim) << qPrintable(reason);
        desktop = sim->desktop();
        defaults = std::make_unique<platform::Defaults>(QStringLiteral("test"), dir.filePath("defaults.json"));
        deps.desktop = desktop.get();
        deps.defaults = defaults.get();
        deps.clock = &clock;
        deps.scheduler = &scheduler;
        deps.log = [this](const QString& line) { log << line; };
        deps.notice
            = [this](const QString& text, double seconds) { notices << text + QStringLiteral(" (%1 s)").arg(seconds); };
        deps.noticeGone = [this](const QString& text) { withdrawn << text; };
        deps.edition = Flavor::hobbet;
        deps.appName = QStringLiteral("Zephle");
    }

    void advance(double seconds) { scheduler.advance(qint64(std::llround(seconds * 1000))); }
    // The user turns to one of this application's windows.
    void turnToSelf()
    {
        sim->activateSelf();
        advance(0);
    }
    // A small picture of one colour, as PNG bytes.
    static QByteArray png(QColor color) { return support::colourPng(4, 4, color); }
    double elapsed() const { return (clock.nowMs() - startMs) / 1000.0; }

    platform::Pasteboard& pasteboard() { return desktop->pasteboards().general(); }
    QString clipboard() { return pasteboard().string().value_or(QStringLiteral("<no text>")); }

    // The record's effects of one kind, in order.
    QList<QJsonObject> effects(const QString& kind) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : sim->record())
            if (e.value(QStringLiteral("effect")).toString() == kind)
                out << e;
        return out;
    }
    // The posted keys as "down 9 1048576".
    QStringList keys() const
    {
        QStringList out;
        for (const QJsonObject& e : effects(QStringLiteral("key")))
            out << QStringLiteral("%1 %2 %3")
                       .arg(e.value(QStringLiteral("down")).toBool() ? QStringLiteral("down") : QStringLiteral("up"))
                       .arg(e.value(QStringLiteral("code")).toInt())
                       .arg(e.value(QStringLiteral("flags")).toInteger());
        return out;
    }
    int count(const QString& kind) const { return int(effects(kind).size()); }
    int pops() const { return count(QStringLiteral("sound")); }

    platform::AxElement box(qint64 pid) const
    {
        return sim->find(pid, QStringLiteral("AXTextArea"), QStringLiteral("Write your prompt to Claude"));
    }
    QString boxText(qint64 pid) const { return sim->element(box(pid))->value.value_or(QString()); }
    bool logHas(const QString& line) const { return log.contains(line); }
    // The log lines that begin with `prefix`.
    QStringList logStarting(const QString& prefix) const
    {
        QStringList out;
        for (const QString& l : log)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }
};
