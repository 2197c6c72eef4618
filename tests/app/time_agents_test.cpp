// `zephle --time-agents` against the stand-in engine and the fake claude: eighteen timed runs
// of the sample request, the summary per way of launching, and no engine process left when
// the application has ended.
#include "app/app_process.h"
#include "support/test_paths.h"

#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

namespace {

const QString sample = "/.zephle/agents/enhance/runs/20261003-081822";

struct TimingBox {
    AppSandbox box;

    explicit TimingBox(bool picture = true)
    {
        QDir().mkpath(box.home() + "/.local/bin");
        // Claude takes a moment to start, as the real one does: that is what a warm process saves.
        writeFile(box.home() + "/.local/bin/claude", "#!/bin/sh\nsleep 0.3\nexec '"
                                                         + support::fixture("/fake_claude/fake_claude").toUtf8()
                                                         + "' \"$@\"\n");
        QFile::setPermissions(box.home() + "/.local/bin/claude",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(box.home() + sample);
        writeFile(box.home() + sample + "/input.md", "<ask>Make this clearer:\nthe report is late</ask>\n");
        if (picture)
            writeFile(box.home() + sample + "/input.png", "\x89PNG\r\n\x1a\nfake picture");
    }
    ~TimingBox()
    {
        for (qint64 pid : processes())
            ::kill(pid_t(pid), SIGKILL);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    AppSandbox::Ended run(int limitMs)
    {
        QProcessEnvironment env = box.env();
        env.insert("ZEPHLE_ROOT", support::engineRoot());
        env.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/enhance"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(AppSandbox::binary(), {"--time-agents"});
        AppSandbox::Ended e;
        if (!p.waitForFinished(limitMs)) {
            p.kill();
            p.waitForFinished(5000);
            return e;
        }
        e.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -102;
        e.out = p.readAllStandardOutput();
        return e;
    }

    // Live processes started from this sandbox (they carry its home), with `word` among their
    // arguments when one is given.
    QList<qint64> processes(const QByteArray& word = {}) const
    {
        const QByteArray mark = "HOME=" + QFile::encodeName(box.home()) + '\0';
        QList<qint64> found;
        QDirIterator procs("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
        while (procs.hasNext()) {
            const QString dir = procs.next();
            const qint64 pid = QFileInfo(dir).fileName().toLongLong();
            QFile environ(dir + "/environ"), cmdline(dir + "/cmdline"), stat(dir + "/stat");
            if (pid <= 0 || !environ.open(QIODevice::ReadOnly) || !environ.readAll().contains(mark))
                continue;
            if (stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "))
                continue; // ended, only not reaped by its parent yet
            if (!word.isEmpty()
                && (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().split('\0').contains(word)))
                continue;
            found << pid;
        }
        return found;
    }
};

TEST(TimeAgents, TimesEachWaySixTimesAndLeavesNoEngineBehind)
{
    TimingBox t;
    const AppSandbox::Ended e = t.run(240'000);
    ASSERT_EQ(e.status, 0) << e.out.constData() << t.box.log().constData();
    // When the application is gone, so is every warm process it started.
    EXPECT_TRUE(t.processes("warm").isEmpty());

    const QStringList lines = QString::fromUtf8(e.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21) << e.out.constData();
    const QRegularExpression trial("^(before|cold  |warm  ) ([0-9]+\\.[0-9]{2})s$");
    const QStringList modes{"before", "cold", "warm"};
    QMap<QString, int> counts;
    for (int i = 0; i < 18; ++i) {
        const auto m = trial.match(lines.at(i));
        ASSERT_TRUE(m.hasMatch()) << qPrintable(lines.at(i));
        const QString mode = m.captured(1).trimmed();
        EXPECT_EQ(mode, modes.at(i / 6)) << "in order, six each";
        ++counts[mode];
    }
    const QRegularExpression summary("^(before|cold  |warm  ) average ([0-9.]+)s, best ([0-9.]+)s, worst ([0-9.]+)s$");
    QMap<QString, double> average;
    for (int i = 18; i < 21; ++i) {
        const auto m = summary.match(lines.at(i));
        ASSERT_TRUE(m.hasMatch()) << qPrintable(lines.at(i));
        const QString mode = m.captured(1).trimmed();
        EXPECT_EQ(mode, modes.at(i - 18));
        average[mode] = m.captured(2).toDouble();
        EXPECT_LE(m.captured(3).toDouble(), average[mode]);
        EXPECT_GE(m.captured(4).toDouble(), average[mode]);
    }

    // Six requests went to a ready claude; the other twelve were cold launches of the engine.
    const QByteArray log = t.box.log();
    EXPECT_EQ(log.count("warm enhance: run started on the ready claude"), 6) << log.constData();
    EXPECT_EQ(log.count("warm enhance: ready"), 6);
    EXPECT_EQ(log.count("enhance: run started in "), 12) << "the warm agent's own launches, warm and cold";
    EXPECT_EQ(log.count("helper run exit=0"), 12);
    std::cout << "[ timing   ] before " << average["before"] << " s, cold " << average["cold"] << " s, warm "
              << average["warm"] << " s; cold / warm " << (average["warm"] > 0 ? average["cold"] / average["warm"] : 0)
              << "\n";

    // What the launches left behind ends with its runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.processes().isEmpty(); }, 10000));
}

TEST(TimeAgents, WithoutTheSampleItSaysSoAndStartsNothing)
{
    TimingBox t(false);
    const AppSandbox::Ended e = t.run(60'000);
    EXPECT_EQ(e.status, 1) << "nothing was timed";
    EXPECT_EQ(e.out, "no input\n");
    const QByteArray log = t.box.log();
    EXPECT_FALSE(log.contains("helper ")) << log.constData();
    EXPECT_FALSE(log.contains("warm ")) << log.constData();
}

} // namespace
