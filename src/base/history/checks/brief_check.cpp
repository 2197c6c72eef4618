#include "base/history/checks/brief_check.h"

#include "base/agents/engine_launcher.h"
#include "base/agents/run_state.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/private_temp.h"
#include "base/history/credentials.h"
#include "base/history/take_to_chat.h"
#include "base/shell/zephle.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

namespace BriefCheck {

namespace {

QString number(const QJsonValue& v)
{
    return v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : QStringLiteral("0");
}

bool readsAloud(const QString& text)
{
    for (const char* mark : {"```", "|", "http"})
        if (text.contains(QLatin1String(mark)))
            return false;
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("- ")) || l.startsWith(QLatin1String("* ")) || l.startsWith(u'#'))
            return false;
    return true;
}

} // namespace

Deps Deps::process(std::function<void(const QString&)> print)
{
    Deps d;
    d.engine.engine = [] { return Zephle::program(); };
    d.engine.environment = [] { return Zephle::engineEnv(); };
    d.home = Zephle::home();
    d.print = std::move(print);
    d.sleep = [](qint64 ms) { QThread::msleep(ms); };
    d.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    d.writeContext = [](const QByteArray& text) {
        return foundation::writePrivateTempFile(QStringLiteral("brief"), QStringLiteral("md"), text);
    };
    return d;
}

qsizetype words(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts).size();
}

QList<Criterion> judge(const QString& briefing)
{
    const qsizetype n = words(briefing);
    const QString lower = briefing.toLower();
    return {
        {QStringLiteral("about 300 to 400 words"), n >= 250 && n <= 450},
        {QStringLiteral("reads aloud: no lists, tables, headings, code or links"), readsAloud(briefing)},
        {QStringLiteral("covers what's open and what's next"),
         lower.contains(QLatin1String("open")) && lower.contains(QLatin1String("next"))},
        {QStringLiteral("no key or token in it"),
         !briefing.contains(QLatin1String("[removed]")) && !Credentials::found(briefing)},
    };
}

QString line(const Criterion& c) { return (c.passed ? QStringLiteral("ok   ") : QStringLiteral("FAIL ")) + c.name; }

int run(const QString& out, const Deps& d)
{
    const auto print = [&d](const QString& l) {
        if (d.print)
            d.print(l);
    };
    foundation::ProcessRunner::Request brief = d.engine({QStringLiteral("brief")}, 16 * 1024 * 1024, 120'000);
    if (brief.program.isEmpty()) {
        print(QStringLiteral("no engine"));
        return 1;
    }
    brief.ownGroup = true;
    const foundation::ProcessRunner::Result answer = foundation::ProcessRunner::runNow(brief);
    const QJsonObject o = QJsonDocument::fromJson(answer.out).object();
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (!text.isString()) {
        print(QStringLiteral("no session"));
        return 1;
    }
    print(QStringLiteral("session: %1 of %2 turns, %3 characters")
              .arg(number(o.value(QStringLiteral("shown"))), number(o.value(QStringLiteral("turns"))))
              .arg(text.toString().size()));

    // A file that could not be written is still named: the engine then refuses the run, and
    // the line below says so.
    const std::optional<QString> context = d.writeContext ? d.writeContext(text.toString().toUtf8()) : std::nullopt;
    const QString contextPath = context.value_or(
        QDir::tempPath() + u'/' + foundation::privateTempName(QStringLiteral("brief"), QStringLiteral("md")));
    const qint64 startMs = d.nowMs();
    foundation::ProcessRunner::Request start
        = d.engine({QStringLiteral("run"), QStringLiteral("briefing"), TakeToChat::instruction,
                    QStringLiteral("--context"), contextPath},
                   64 * 1024, 60'000);
    start.ownGroup = true;
    const foundation::ProcessRunner::Result started = foundation::ProcessRunner::runNow(start);
    // The engine has copied the session text into the run, or has refused it: either way the
    // file has done its work.
    if (context)
        QFile::remove(*context);
    const QString printed = QString::fromUtf8(started.out);
    const std::optional<QString> id = started.status() == 0 ? EngineLauncher::runId(printed) : std::nullopt;
    if (!id) {
        print(QStringLiteral("run: ") + printed);
        return 1;
    }

    QString result;
    while (d.nowMs() - startMs < d.waitMs) {
        const std::optional<RunState> state = RunState::readIn(d.home, QStringLiteral("briefing"), *id);
        if (state && state->status != QLatin1String("working")) {
            result = state->result.value_or(QString());
            break;
        }
        d.sleep(d.pollMs);
    }
    foundation::writeFileAtomically(out, TakeToChat::message(result).toUtf8());
    print(QStringLiteral("briefing: %1 words in %2s").arg(words(result)).arg((d.nowMs() - startMs) / 1000));
    bool all = true;
    for (const Criterion& c : judge(result)) {
        print(line(c));
        all = all && c.passed;
    }
    print(all ? QStringLiteral("all passed") : QStringLiteral("SOME FAILED"));
    return all ? 0 : 1;
}

} // namespace BriefCheck
