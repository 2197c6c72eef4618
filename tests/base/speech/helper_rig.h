#pragma once
// A neural helper for the speech tests: a scratch home whose ~/.local/bin holds the fake uv, an
// engine root whose voice/kokoro.py is the test helper (tests/fixtures/fake_uv), and a Kokoro
// client over them that plays into a sound output taking a twentieth of each file's time.
#include "base/shell/zephle.h"
#include "base/speech/kokoro.h"
#include "platform/sim/timed_audio.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace speechtest {

struct HelperRig {
    QTemporaryDir dir;
    QString home = dir.filePath("home");
    QString root = dir.filePath("root");
    QString temp = dir.filePath("temp");
    QString requestLog = dir.filePath("requests.jsonl");
    QString uvLog = dir.filePath("uv.log");
    QStringList logged;
    platform::sim::TimedAudio audio{0.05};
    std::unique_ptr<Kokoro> kokoro;
    int done = 0;

    explicit HelperRig(bool withRoot = true)
    {
        QDir().mkpath(home + "/.local/bin");
        QDir().mkpath(root + "/voice");
        QDir().mkpath(temp);
        QFile::copy(support::fixture("/fake_uv/uv"), home + "/.local/bin/uv");
        QFile::copy(support::fixture("/fake_uv/kokoro.py"), root + "/voice/kokoro.py");
        Kokoro::Deps d;
        d.root = [this, withRoot]() -> std::optional<QString> {
            if (!withRoot)
                return std::nullopt;
            return root;
        };
        d.environment = [this] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", home);
            env.insert("FAKE_KOKORO_LOG", requestLog);
            env.insert("FAKE_UV_LOG", uvLog);
            return Zephle::engineEnvFrom(env, Zephle::pathFor(home), home + "/data");
        };
        d.tempFolder = [this] { return std::optional<QString>(temp); };
        d.log = [this](const QString& line) { logged << line; };
        d.audio = &audio;
        kokoro = std::make_unique<Kokoro>(std::move(d));
    }

    QList<QJsonObject> requests() const
    {
        QList<QJsonObject> out;
        QFile f(requestLog);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        return out;
    }
    QStringList tempFiles() const { return QDir(temp).entryList(QDir::Files); }
    QList<bool> oks; // what each completion was told
    Kokoro::Done counter()
    {
        return [this](bool ok) {
            ++done;
            oks << ok;
        };
    }
    // A render that waits for its answer.
    std::optional<QString> render(const QString& text, const QString& voice = "af_heart")
    {
        bool answered = false;
        std::optional<QString> file;
        kokoro->render(text, voice, nullptr, [&](std::optional<QString> f) {
            answered = true;
            file = f;
        });
        EXPECT_FALSE(answered) << "never inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 15000)) << text.toStdString();
        return file;
    }
};

} // namespace speechtest
