#pragma once
// Shared helpers of the mission editor's window tests: a window state over throwaway settings,
// and screenshots of one widget (kept where ZEPHLE_LOOK_SHOTS says, else in a temp folder).
#include "base/agent_window/hub_state.h"
#include "platform/defaults.h"
#include "support/shots.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace editortest {

struct StateRig {
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.editor"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};

    QString shot(QWidget* w, const QString& name)
    {
        w->show();
        w->adjustSize();
        return testshots::save(*w, settings.path(), name);
    }
};

} // namespace editortest
