#include "base/live/live_session.h"

#include "base/foundation/clock.h"
#include "base/foundation/piped_process.h"
#include "base/foundation/private_temp.h"
#include "base/shell/engine_child.h"
#include "base/shell/zephle.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {
// A line that never ends is not the protocol's; past this much it is dropped.
constexpr qsizetype kLineLimit = 16 * 1024 * 1024;
constexpr qint64 kTerminateAfterMs = 2000;
} // namespace

LiveSession::LiveSession(Options options, LiveSessionDelegate* delegate, QObject* guard, Deps deps)
    : options_(std::move(options)),
      deps_(std::move(deps)),
      delegate_(delegate),
      guard_(guard),
      guarded_(guard != nullptr)
{
    Zephle::fillChildDeps(deps_);
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
}

LiveSession::~LiveSession()
{
    if (proc_) {
        proc_->disconnect(this);
        // Only reached once the process has ended (it holds the session until then), or at
        // the application's end, when one still running is stopped.
        delete proc_;
    }
    if (!contextFile_.isEmpty())
        QFile::remove(contextFile_);
}

std::shared_ptr<LiveSession> LiveSession::start(Options options, LiveSessionDelegate* delegate, QObject* guard)
{
    return start(std::move(options), delegate, guard, Deps{});
}

std::shared_ptr<LiveSession> LiveSession::start(Options options, LiveSessionDelegate* delegate, QObject* guard,
                                                Deps deps)
{
    std::shared_ptr<LiveSession> session(new LiveSession(std::move(options), delegate, guard, std::move(deps)));
    session->launch();
    return session;
}

QStringList LiveSession::arguments(const Options& o, const QString& contextFile)
{
    QStringList args{QStringLiteral("live"),      QStringLiteral("chat"),
                     QStringLiteral("--context"), contextFile,
                     QStringLiteral("--kind"),    o.kind};
    if (o.model)
        args << QStringLiteral("--model") << *o.model;
    // Haiku thinks at one speed.
    if (o.effort && !o.model.value_or(QString()).contains(QLatin1String("haiku")))
        args << QStringLiteral("--effort") << *o.effort;
    if (o.resume)
        args << QStringLiteral("--resume") << *o.resume;
    return args;
}

qint64 LiveSession::processId() const { return proc_ ? proc_->processId() : 0; }

LiveSessionDelegate* LiveSession::delegate() const
{
    if (guarded_ && !guard_)
        return nullptr;
    return delegate_;
}

void LiveSession::launch()
{
    const QString kind = options_.kind;
    // The prompt is the user's conversation setup: a private folder, a file only we can read.
    const QString name = foundation::privateTempName(kind, QStringLiteral("md"));
    const std::optional<QString> folder = deps_.tempFolder();
    std::optional<QString> written;
    if (folder)
        written = foundation::writePrivateTempFile(*folder, kind, QStringLiteral("md"), options_.prompt.toUtf8());
    // A failed write is passed over: the engine then starts without its instructions.
    contextFile_ = written.value_or(folder.value_or(QDir::tempPath()) + QLatin1Char('/') + name);

    const std::optional<QString> root = deps_.root();
    if (!root || root->isEmpty()) {
        // Without a root the path would be "/bin/zephle", some other program.
        deps_.log(kind + QStringLiteral(" session failed to start: no engine root"));
        QFile::remove(contextFile_);
        return;
    }
    proc_ = new foundation::PipedProcess;
    connect(proc_, &foundation::PipedProcess::output, this, [this] { received(proc_->readOutput()); });
    connect(proc_, &foundation::PipedProcess::ended, this, [this] { ended(); });
    if (!proc_->start({*root + QLatin1Char('/') + Zephle::cliFor(root), arguments(options_, contextFile_),
                       deps_.environment()})) {
        deps_.log(kind + QStringLiteral(" session failed to start: ") + proc_->errorString());
        proc_->disconnect(this);
        QFile::remove(contextFile_);
        return;
    }
    alive_ = true;
    self_ = shared_from_this();
    QString line
        = kind + QStringLiteral(" session started (") + options_.model.value_or(QStringLiteral("default model"));
    if (options_.resume)
        line += QStringLiteral(", resumed");
    deps_.log(line + QLatin1Char(')'));
    // An engine that ended at once may have done so before its end could be heard.
    if (!proc_->running())
        ended();
}

void LiveSession::send(const QString& text, const QString& language, const QString& recognizer,
                       const std::optional<QString>& note, const std::optional<QString>& image)
{
    heardLanguage_ = language;
    QJsonObject o{{QStringLiteral("text"), text},
                  {QStringLiteral("language"), language},
                  {QStringLiteral("recognizer"), recognizer}}; // not a setting: the message's field
    if (note)
        o.insert(QStringLiteral("note"), *note);
    if (image)
        o.insert(QStringLiteral("image"), *image);
    if (alive_ && proc_ && proc_->running()) {
        ++waiting_;
        // A write that races the engine's end is refused by the pipe; the end is reported by
        // ended().
        proc_->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        return;
    }
    deps_.log(QStringLiteral("live session not running: turn failed"));
    reportFailure(turn_.value_or(QString()));
}

void LiveSession::reportFailure(const QString& turn)
{
    // After the caller's own work, never from inside send().
    std::weak_ptr<LiveSession> weak = weak_from_this();
    const std::optional<QString> session = sessionID_;
    deps_.scheduler->after(0, [weak, turn, session] {
        if (const auto s = weak.lock()) {
            if (LiveSessionDelegate* d = s->delegate())
                d->finished(turn, session, false);
        }
    });
}

void LiveSession::close()
{
    if (!alive_ || !proc_)
        return;
    proc_->closeInput();
    std::weak_ptr<LiveSession> weak = weak_from_this();
    deps_.scheduler->after(kTerminateAfterMs, [weak] {
        if (const auto s = weak.lock()) {
            if (s->proc_)
                s->proc_->terminate();
        }
    });
}

void LiveSession::received(const QByteArray& bytes)
{
    buffer_ += bytes;
    qsizetype from = 0;
    qsizetype nl;
    while ((nl = buffer_.indexOf('\n', from)) >= 0) {
        // Each line is decoded whole; one that is not UTF-8 JSON is not an event.
        const QJsonDocument doc = QJsonDocument::fromJson(buffer_.mid(from, nl - from));
        from = nl + 1;
        if (doc.isObject())
            handle(doc.object());
    }
    buffer_.remove(0, from);
    if (buffer_.size() > kLineLimit)
        buffer_.clear();
}

void LiveSession::handle(const QJsonObject& event)
{
    const QJsonValue type = event.value(QLatin1String("type"));
    if (!type.isString())
        return;
    const QString t = type.toString();
    if (t == QLatin1String("zephle")) {
        if (const QJsonValue turn = event.value(QLatin1String("turn")); turn.isString()) {
            turn_ = turn.toString();
            text_.clear();
            toolCalls_ = 0;
            spokeFirst_ = false;
        }
        if (const QJsonValue done = event.value(QLatin1String("done")); done.isString()) {
            waiting_ = std::max(0, waiting_ - 1);
            flush(true);
            if (LiveSessionDelegate* d = delegate())
                d->finished(done.toString(), sessionID_, true);
            turn_.reset();
        }
    } else if (t == QLatin1String("stream_event")) {
        const QJsonValue inner = event.value(QLatin1String("event"));
        if (!inner.isObject())
            return;
        const QJsonObject e = inner.toObject();
        const QString innerType = e.value(QLatin1String("type")).toString();
        if (innerType == QLatin1String("content_block_start")) {
            const QJsonValue block = e.value(QLatin1String("content_block"));
            if (!block.isObject()
                || block.toObject().value(QLatin1String("type")).toString() != QLatin1String("tool_use"))
                return;
            const QJsonValue name = block.toObject().value(QLatin1String("name"));
            if (!turn_ || !name.isString())
                return;
            flush(true);
            ++toolCalls_;
            if (options_.fillers && turn_) {
                if (LiveSessionDelegate* d = delegate())
                    d->spoke(filler(name.toString(), toolCalls_, heardLanguage_), *turn_);
            }
        } else if (innerType == QLatin1String("content_block_delta")) {
            const QJsonValue delta = e.value(QLatin1String("delta"));
            if (!delta.isObject())
                return;
            const QJsonValue text = delta.toObject().value(QLatin1String("text"));
            if (!text.isString())
                return;
            text_ += text.toString();
            flush(false);
        }
    } else if (t == QLatin1String("result")) {
        const QJsonValue session = event.value(QLatin1String("session_id"));
        sessionID_ = session.isString() ? std::optional(session.toString()) : std::nullopt;
        if (event.value(QLatin1String("is_error")) == QJsonValue(true) && turn_) {
            const QString turn = *turn_;
            turn_.reset();
            // The error is this turn's end: a later end of the process does not report it again.
            waiting_ = std::max(0, waiting_ - 1);
            if (LiveSessionDelegate* d = delegate())
                d->finished(turn, sessionID_, false);
        }
    }
}

void LiveSession::flush(bool final)
{
    if (!turn_)
        return;
    const Cut c = cut(text_, firstPhrase_, spokeFirst_, final);
    text_ = c.rest;
    spokeFirst_ = c.spokeFirst;
    for (const QString& piece : c.pieces)
        deliver(piece);
}

void LiveSession::deliver(const QString& piece)
{
    // The delegate may end the turn from inside its call; the piece keeps its own turn.
    const QString turn = turn_.value_or(QString());
    if (LiveSessionDelegate* d = delegate())
        d->spoke(piece, turn);
}

void LiveSession::ended()
{
    if (!alive_)
        return;
    // What was read before the end is still the answer's.
    if (proc_)
        received(proc_->readOutput());
    alive_ = false;
    QFile::remove(contextFile_);
    const QString kind = options_.kind;
    deps_.log(kind + QStringLiteral(" session ended"));
    if (waiting_ > 0) {
        waiting_ = 0;
        deps_.log(kind + QStringLiteral(" session ended mid-turn: turn failed"));
        if (LiveSessionDelegate* d = delegate())
            d->finished(turn_.value_or(QString()), sessionID_, false);
    }
    // Let go of ourselves once this signal is over; the owner may still hold the session.
    std::shared_ptr<LiveSession> keep = std::move(self_);
    deps_.scheduler->after(0, [keep] {});
}
