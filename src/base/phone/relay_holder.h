#pragma once
// Which application on this machine holds the relay connection. The full and team editions
// share the phone-link folder and with it the relay identity, so only one may connect: the
// holder records itself in pathwick-holder.json ({"pid", "app", "name", "at"}), and a sibling
// build that keeps no such file is recognised among the running applications by its bundle
// identifier, unless its bundle declares CorvanePathwickClaim (it then speaks through the file).
#include "platform/workspace.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Processes;
}

class RelayHolder {
public:
    struct Deps {
        QString dir; // the phone-link folder
        qint64 pid = 0;
        QString app;  // this process's bundle identifier, "Zephle" without one
        QString name; // its shown name
        std::function<qint64()> nowSeconds;
        const platform::Workspace* workspace = nullptr;
        const platform::Processes* processes = nullptr;
        // The phone-link folder was given by ZEPHLE_PIPPET_DIR: only the claim file counts.
        bool folderGiven = false;
        // Whether a running application's bundle declares CorvanePathwickClaim true.
        std::function<bool(const platform::RunningApp&)> claims;
    };
    explicit RelayHolder(Deps deps) : deps_(std::move(deps)) {}

    // The full and team editions' builds, in the order they are looked for.
    static const QStringList& siblings();
    static QString fileName() { return QStringLiteral("pathwick-holder.json"); }
    QString file() const;

    void claim() const;
    bool holdsClaim() const;
    void release() const;
    // The shown name of another application holding the connection, if one does.
    std::optional<QString> otherHolder() const;
    // Reads the declaration from the app's bundle on disk.
    static bool bundleClaims(const platform::RunningApp& app);

private:
    std::optional<qint64> claimedPid(QJsonObject* object = nullptr) const;
    Deps deps_;
};
