/*
 * Runs a take as a chain of callbacks: start() runs the engine, read() parses its JSON, brief()
 * launches the agent on the session text, and handOver() passes the trimmed result to the chat.
 * busy_ links the steps: start() sets it and only end() clears it, so a path that stops after that
 * point must go through end(), or later takes are refused.
 */
#include "base/history/take_to_chat.h"

#include "base/foundation/wired.h"
#include "base/history/credentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringDecoder>

namespace {

QString number(const QJsonValue& v)
{
    // Seventeen significant digits keep a whole count such as 12 as "12"; a missing or non-numeric
    // value becomes "0".
    return v.isDouble() ? QString::number(v.toDouble(), 'g', 17) : QStringLiteral("0");
}

QString firstCharacters(const QString& text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    // A cut after a high surrogate would leave half a character: with n = 40 and a pair at
    // positions 39 and 40, 39 units are kept.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

TakeToChat::Deps TakeToChat::Deps::process() { return wired::make<Deps>("TakeToChat::Deps"); }

TakeToChat::TakeToChat(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

TakeToChat& TakeToChat::shared()
{
    // Made on first use and never deleted, so no destructor runs at exit.
    static auto* take = new TakeToChat(Deps::process());
    return *take;
}

QString TakeToChat::message(const QString& result) { return opening + QStringLiteral("\n\n") + result.trimmed(); }

QString TakeToChat::reason(const QByteArray& stderrBytes)
{
    auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(stderrBytes);
    // The bytes are converted when the result becomes a QString, so the error flag means something
    // only after that assignment.
    if (decode.hasError())
        return {};
    text.remove(QStringLiteral("zephle: "));
    // The first trim drops leading blank lines, which would otherwise make the first line empty;
    // the second cleans that line's own end.
    text = text.trimmed().section(u'\n', 0, 0).trimmed();
    return Credentials::removed(firstCharacters(text, 200));
}

void TakeToChat::say(const QString& text, double seconds) const
{
    if (deps_.notice)
        deps_.notice(text, seconds);
}

void TakeToChat::log(const QString& line) const
{
    if (deps_.log)
        deps_.log(line);
}

void TakeToChat::end(const QString& notice, double seconds)
{
    // Cleared before the notice goes out, so a handler that calls start() from it is not refused.
    busy_ = false;
    say(notice, seconds);
}

void TakeToChat::start()
{
    if (busy_) {
        say(alreadyNotice, 3);
        return;
    }
    foundation::ProcessRunner::Request request
        = deps_.engine({QStringLiteral("brief")}, 16 * 1024 * 1024, deps_.briefLimitMs);
    // Checked before busy_ is set, which is why this return needs no end().
    if (request.program.isEmpty()) {
        say((deps_.appName ? deps_.appName() : QString()) + QStringLiteral(" can't find its engine."), 3);
        return;
    }
    busy_ = true;
    say(writingNotice, 4);
    log(QStringLiteral("chat: take to chat"));
    request.errCap = 64 * 1024;
    request.ownGroup = true;
    request.scheduler = deps_.scheduler;
    foundation::ProcessRunner::run(request, this, [this](const foundation::ProcessRunner::Result& r) { read(r); });
}

void TakeToChat::read(const foundation::ProcessRunner::Result& r)
{
    // An engine that could not start, or was stopped at the limit, printed nothing usable.
    const QByteArray out = r.started && !r.timedOut ? r.out : QByteArray();
    // Empty output parses to a null document, so a failed start or a timeout falls into the same
    // branch as malformed JSON.
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    const QJsonObject o = doc.object();
    const QJsonValue text = o.value(QStringLiteral("text"));
    if (!doc.isObject() || o.isEmpty() || !text.isString()) {
        const QString error = r.started ? reason(r.err) : QString();
        log(QStringLiteral("chat: no session (") + error + u')');
        end(error.isEmpty() ? noSessionNotice : QStringLiteral("Couldn't: ") + error + u'.', 5);
        return;
    }
    const QJsonValue title = o.value(QStringLiteral("title"));
    // The three values go in through one arg() call, so a title that itself contains "%1" is not
    // substituted again.
    log(QStringLiteral("chat: %1 of %2 turns of \"%3\"")
            .arg(number(o.value(QStringLiteral("shown"))), number(o.value(QStringLiteral("turns"))),
                 firstCharacters(title.isString() ? title.toString() : QString(), 40)));
    brief(text.toString());
}

void TakeToChat::brief(const QString& text)
{
    QStringList args{QStringLiteral("run"), QStringLiteral("briefing"), instruction};
    QStringList temps;
    if (const auto path = deps_.writeContext ? deps_.writeContext(text.toUtf8()) : std::nullopt) {
        args << QStringLiteral("--context") << *path;
        temps << *path;
    }
    // The agent may outlast this object, so the callbacks hold a guarded pointer and do nothing
    // once it is gone.
    const QPointer<TakeToChat> self(this);
    const auto started = [self](std::optional<QString> id) {
        if (!self)
            return;
        if (!id) {
            self->end(noStartNotice, 3);
            return;
        }
        if (!self->deps_.watch) {
            self->end(noBriefingNotice, 5);
            return;
        }
        self->deps_.watch(QStringLiteral("briefing"), *id, [self](const RunState& state) {
            if (self)
                self->handOver(state);
        });
    };
    if (!deps_.launch) {
        // Having no launcher takes the same path as a launch that gives no run id.
        started(std::nullopt);
        return;
    }
    deps_.launch(args, temps, started);
}

void TakeToChat::handOver(const RunState& state)
{
    const QString briefing = state.result.value_or(QString()).trimmed();
    // A run marked done with only whitespace as its result counts as failed.
    if (state.status != QLatin1String("done") || briefing.isEmpty()) {
        const auto problem = state.plainProblem([this](const QString& line) { log(line); });
        end(problem.value_or(noBriefingNotice), 5);
        return;
    }
    if (!deps_.startChat) {
        end(noBriefingNotice, 5);
        return;
    }
    const QPointer<TakeToChat> self(this);
    deps_.startChat(message(briefing), [self](const QString& outcome) {
        if (!self)
            return;
        // Any outcome word but these two, even an empty one, gets the copied notice.
        if (outcome == QLatin1String("sent"))
            self->end(sentNotice, 5);
        else if (outcome == QLatin1String("filled"))
            self->end(filledNotice, 5);
        else
            self->end(copiedNotice, 5);
    });
}
