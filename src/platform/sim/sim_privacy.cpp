/*
 * Holds one status for each permission and settles requests by the answers scripted for them. The
 * request methods go through ask(), which records the request, changes the status or schedules the
 * change, and then runs the callback. Trust, screen and input requests return a fresh reading
 * straight after, so a grant the hook still holds back reads as refused. Watchers hear of set()
 * and setStatus(), not of changes made by ask().
 */
#include "platform/sim/sim_privacy.h"

#include <cmath>

namespace platform::sim {

std::optional<Answer> Answer::parse(const QString& text)
{
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 1 && words[0] == QLatin1String("grant"))
        return Answer{grant, 0};
    if (words.size() == 1 && words[0] == QLatin1String("deny"))
        return Answer{deny, 0};
    if (words.size() == 2 && words[0] == QLatin1String("grant-after")) {
        bool ok = false;
        const double s = words[1].toDouble(&ok);
        if (ok && std::isfinite(s) && s >= 0)
            return Answer{grantAfter, s};
    }
    return std::nullopt;
}

SimPrivacy::SimPrivacy(Later later) : later_(std::move(later)) {}

void SimPrivacy::run(qint64 ms, std::function<void()> fn)
{
    if (later_)
        later_(ms, std::move(fn));
    else
        fn();
}

void SimPrivacy::set(Permission p, bool on)
{
    status_[index(p)] = on ? AuthStatus::authorized : AuthStatus::denied;
    tell();
}

void SimPrivacy::setStatus(Permission p, int status)
{
    status_[index(p)] = status;
    tell();
}

bool SimPrivacy::watchChanges(QObject* context, std::function<void()> changed)
{
    if (!tellsChanges_)
        return false;
    watchers_.append({QPointer<QObject>(context), std::move(changed)});
    return true;
}

void SimPrivacy::tell()
{
    if (!tellsChanges_)
        return;
    // Watchers whose context object is gone are dropped here, as nothing unregisters them.
    watchers_.removeIf([](const auto& w) { return !w.first; });
    // A callback may register another watcher or delete a later watcher's context. Hence the loop
    // runs over a copy of the list and tests each pointer again just before the call.
    for (const auto& w : QList(watchers_))
        if (w.first)
            w.second();
}
bool SimPrivacy::granted(Permission p) const { return status_[index(p)] == AuthStatus::authorized; }
int SimPrivacy::status(Permission p) const { return status_[index(p)]; }
void SimPrivacy::answer(Permission p, Answer a) { answers_[index(p)] = a; }

void SimPrivacy::ask(Permission p, const QString& record, std::function<void()> settled)
{
    requests_ << record;
    const Answer a = answers_[index(p)];
    int& status = status_[index(p)];
    switch (a.kind) {
    case Answer::grant:
        status = AuthStatus::authorized;
        break;
    case Answer::deny:
        // A refusal is remembered; an earlier grant stands (the platform asks only once).
        if (status == AuthStatus::notDetermined)
            status = AuthStatus::denied;
        break;
    case Answer::grantAfter:
        // The callback travels with the delayed grant and the case returns, so it is not also run
        // below. This object must outlive the scheduled call, which captures `this`.
        run(qint64(std::llround(a.seconds * 1000)), [this, p, settled] {
            status_[index(p)] = AuthStatus::authorized;
            if (settled)
                settled();
        });
        return;
    }
    if (settled)
        run(0, std::move(settled));
}

bool SimPrivacy::trusted() const
{
    ++reads_;
    return granted(Permission::accessibility);
}

bool SimPrivacy::requestTrust(bool prompt)
{
    // Without the prompt the platform only reads; nothing reaches the user.
    if (prompt)
        ask(Permission::accessibility, QStringLiteral("accessibility prompt"));
    else
        requests_ << QStringLiteral("accessibility");
    return trusted();
}

bool SimPrivacy::screenAccess() const
{
    ++reads_;
    return granted(Permission::screen);
}

bool SimPrivacy::requestScreenAccess()
{
    ask(Permission::screen, QStringLiteral("screen"));
    return screenAccess();
}

bool SimPrivacy::inputAccess() const { return granted(Permission::input); }

bool SimPrivacy::requestInputAccess()
{
    ask(Permission::input, QStringLiteral("input"));
    return inputAccess();
}

int SimPrivacy::microphoneStatus() const { return status(Permission::microphone); }

void SimPrivacy::requestMicrophone(std::function<void(bool)> done)
{
    // The callback reads the status when it runs, not the scripted answer: a deny after an earlier
    // grant still reports true.
    ask(Permission::microphone, QStringLiteral("microphone"), [this, done] {
        if (done)
            done(granted(Permission::microphone));
    });
}

int SimPrivacy::speechStatus() const { return status(Permission::speech); }

void SimPrivacy::requestSpeech(std::function<void(int)> done)
{
    ask(Permission::speech, QStringLiteral("speech"), [this, done] {
        if (done)
            done(status(Permission::speech));
    });
}

bool SimPrivacy::openPane(const QString& url)
{
    panes_ << url;
    return true;
}

} // namespace platform::sim
