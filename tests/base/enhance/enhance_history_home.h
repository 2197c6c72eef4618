#pragma once
// A copy of the enhance fixture home seen by the history over a manual clock, and an Enhance
// model that saves nowhere on its own: the history tests call the history themselves.
#include "base/enhance/enhance_history.h"
#include "base/enhance/enhance_model.h"
#include "base/foundation/clock.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/qt_printers.h"

#include "base/agents/agent_test_support.h"

#include <QDir>
#include <QTemporaryDir>

namespace enhancetest {

inline QDateTime stampAt(const char* stamp)
{
    return QDateTime::fromString(QString::fromLatin1(stamp), "yyyyMMdd-HHmmss");
}

// A copy of the fixture home, and the history's view of it over a manual clock.
struct HistoryHome {
    QTemporaryDir dir;
    QString home = dir.path() + "/home";
    foundation::ManualClock clock{stampAt("20260106-101500").toMSecsSinceEpoch()};
    QStringList logs;
    QStringList trashed;

    explicit HistoryHome(bool fixture = true)
    {
        QDir().mkpath(home);
        if (fixture)
            agenttest::copyTree(agenttest::fixtureHome("enhance"), home);
    }
    EnhanceHistory::Deps deps()
    {
        EnhanceHistory::Deps d;
        d.home = home;
        d.clock = &clock;
        d.log = [this](const QString& line) { logs << line; };
        d.trash = [this](const QString& path) {
            trashed << path;
            return QDir().rename(path, dir.path() + "/Trash-" + QString::number(trashed.size()));
        };
        return d;
    }
    QString folder(const QString& name) const { return home + "/enhance/history/" + name; }
    QStringList folders() const
    {
        return QDir(home + "/enhance/history").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    std::optional<EnhanceHistory::Entry> entry(const QString& name) const
    {
        return EnhanceHistory::Entry::fromJson(support::readAll(folder(name) + "/entry.json"));
    }
};

// A model that saves nowhere on its own: the tests call the history themselves.
struct QuietModel {
    EnhanceModel model{[] {
        EnhanceModel::Deps d;
        static foundation::ManualClock clock;
        d.save = [](EnhanceModel&, bool) {};
        d.log = [](const QString&) {};
        d.clock = &clock;
        return d;
    }()};
};

} // namespace enhancetest
