#pragma once
// The claim that lets only one application on this machine poll a given bot: a small file
// "telegram-poller-<bot id>.json" in the data home naming the polling process. A claim whose
// process has ended, or whose id now belongs to another process (told apart by the kernel's
// start tick kept beside the id), blocks nothing and is simply overwritten.
#include <QString>
#include <optional>

namespace platform {
class Processes;
}

class PollerClaim {
public:
    PollerClaim(QString path, const platform::Processes& processes, qint64 ownPid);

    // The claim file of a token's bot in `home`: none without a token or when the token has no
    // non-empty piece before or between its colons.
    static std::optional<QString> pathFor(const QString& home, const QString& token);

    // Writes this process's claim, replacing any; a failure is ignored (polling goes on).
    void claim(const QString& appName) const;
    // The shown name of another live process that holds the claim ("Another copy" when it gave
    // none); none when the claim is this process's, stale, missing or unreadable.
    std::optional<QString> other() const;
    // Removes the claim only when it is this process's.
    void release() const;

private:
    QString path_;
    const platform::Processes& processes_;
    qint64 ownPid_;
};
