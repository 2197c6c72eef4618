#pragma once
// A sandbox for the real app with its Telegram bridge switched on, owned by user 5 and pointed
// at the tests' Bot API on 127.0.0.1, trusted through the test authority.
#include "app/app_process.h"
#include "platform/defaults.h"
#include "support/fake_bot_api.h"

#include <QFileInfo>
#include <QTest>

inline constexpr auto appTestToken = "4242:SECRET-app-token";

struct TelegramAppBox {
    AppSandbox box;
    support::FakeBotApi service;
    QString secondRuntime = box.dir.path() + "/run2";

    TelegramAppBox()
    {
        QDir().mkpath(secondRuntime);
        QFile::setPermissions(secondRuntime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString authority = box.dir.path() + "/authority.pem";
        QFile pem(authority);
        pem.open(QIODevice::WriteOnly);
        pem.write(service.authority().toPem());
        pem.close();
        // The bridge switched on and pointed at the fake, as the settings would store it.
        const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
        QDir().mkpath(QFileInfo(defaults).path());
        QFile d(defaults);
        d.open(QIODevice::WriteOnly);
        d.write(QJsonDocument(QJsonObject{
                                  {"feature.telegram", platform::Defaults::encode(true)},
                                  {"telegram.apiBase", platform::Defaults::encode(service.base())},
                                  {"telegram.apiAuthority", platform::Defaults::encode(authority)},
                                  // No machine-wide wake lock from a test.
                                  {"marlo.keepAwake", platform::Defaults::encode(false)},
                              })
                    .toJson());
        d.close();
        QDir().mkpath(box.home() + "/.zephle");
        QFile t(box.home() + "/.zephle/telegram.json");
        t.open(QIODevice::WriteOnly);
        t.write(QByteArray(R"({"token":")") + appTestToken + R"(","owner":5,"chat":5})");
        t.close();
        QFile::setPermissions(t.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // The app's environment with the fake claude in the sandbox's own bin, playing `script`.
    QProcessEnvironment withFakeClaude(const QByteArray& script) const
    {
        const QString claude = box.home() + "/.local/bin/claude";
        QDir().mkpath(QFileInfo(claude).path());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile f(box.dir.path() + "/script");
        f.open(QIODevice::WriteOnly);
        f.write(script);
        QProcessEnvironment env = box.env();
        env.insert("FAKE_CLAUDE_SCRIPT", f.fileName());
        return env;
    }

    // The log holds `text` (the fake is served meanwhile).
    bool waitForLog(const QByteArray& text, int ms = 30'000)
    {
        return QTest::qWaitFor([&] { return box.log().contains(text); }, ms);
    }
    static QByteArray pollingLine(const QProcess& p)
    {
        return "telegram: polling (pid " + QByteArray::number(p.processId()) + ",";
    }
    QList<qint64> offsets() const
    {
        QList<qint64> out;
        for (const auto& c : service.callsOf("getUpdates"))
            out.append(c.params().value("offset").toInteger());
        return out;
    }
};
