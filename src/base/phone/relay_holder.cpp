/*
 * Records in a claim file which process has the relay connection, and finds out whether another
 * application has it. The file is read back through claimedPid, on which holdsClaim, release and
 * otherHolder rest. otherHolder takes the file's word first and looks through the running
 * applications only when the file names no live holder.
 */
#include "base/phone/relay_holder.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"
#include "platform/bundle.h"
#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <cmath>

const QStringList& RelayHolder::siblings()
{
    // The order decides whose name otherHolder returns when several siblings run, since it stops
    // at the first match.
    static const QStringList ids{
        QStringLiteral("com.corvane.hobbet"),  QStringLiteral("dev.zephle-lab.Zephle"),
        QStringLiteral("com.corvane.lumora"),  QStringLiteral("dev.corvane.lumora"),
        QStringLiteral("com.ferngate.lumora"), QStringLiteral("dev.ferngate.lumora"),
    };
    return ids;
}

QString RelayHolder::file() const { return QDir(deps_.dir).filePath(fileName()); }

void RelayHolder::claim() const
{
    const QJsonObject o{{QStringLiteral("pid"), deps_.pid},
                        {QStringLiteral("app"), deps_.app},
                        {QStringLiteral("name"), deps_.name},
                        {QStringLiteral("at"), deps_.nowSeconds ? deps_.nowSeconds() : 0}};
    // The folder has to exist before the file can be written into it.
    foundation::makePrivateFolders(deps_.dir);
    foundation::writeFileAtomically(file(), foundation::compactJson(o));
}

// An unreadable file, one that is not a JSON object, or a pid that is not a finite number all
// count as no claim. The object is filled only when a pid is returned.
std::optional<qint64> RelayHolder::claimedPid(QJsonObject* object) const
{
    const auto bytes = foundation::readFile(file(), foundation::stored::wordLimit);
    const auto o = bytes ? foundation::parseObject(*bytes) : std::nullopt;
    if (!o)
        return std::nullopt;
    const QJsonValue pid = o->value(QLatin1String("pid"));
    if (!pid.isDouble() || !std::isfinite(pid.toDouble()))
        return std::nullopt;
    if (object)
        *object = *o;
    // Any JSON number names a process by its whole 32-bit value.
    return static_cast<qint64>(static_cast<qint32>(static_cast<qint64>(pid.toDouble())));
}

bool RelayHolder::holdsClaim() const { return claimedPid() == deps_.pid; }

void RelayHolder::release() const
{
    // Without this check a process that is quitting would delete the claim another one has written
    // since.
    if (holdsClaim())
        QFile::remove(file());
}

std::optional<QString> RelayHolder::otherHolder() const
{
    QJsonObject o;
    if (const auto pid = claimedPid(&o); pid && *pid != deps_.pid && deps_.processes && deps_.processes->exists(*pid)) {
        // The same word stands for a process without a bundle identifier in the claim's app field,
        // so the two still compare equal below.
        QString running = QStringLiteral("Zephle");
        if (deps_.workspace)
            if (const auto app = deps_.workspace->app(*pid); app && app->bundleId)
                running = *app->bundleId;
        // A process id now taken by another program leaves the claim void.
        const QJsonValue claimed = o.value(QLatin1String("app"));
        if (claimed.isString() && claimed.toString() == running) {
            const QJsonValue name = o.value(QLatin1String("name"));
            return name.isString() ? name.toString() : QStringLiteral("Another app");
        }
    }
    if (deps_.folderGiven || !deps_.workspace)
        return std::nullopt;
    for (const QString& id : siblings()) {
        for (const platform::RunningApp& app : deps_.workspace->runningApps(id)) {
            // This process's own bundle identifier may be among the siblings, and it must not find
            // itself.
            if (app.pid == deps_.pid)
                continue;
            // Such a build speaks through the file, and the file has just named no live holder, so
            // its mere running means nothing.
            if (deps_.claims && deps_.claims(app))
                continue;
            return app.localizedName;
        }
    }
    return std::nullopt;
}

bool RelayHolder::bundleClaims(const platform::RunningApp& app)
{
    // A bundle that cannot be read, or a value that is missing or not a boolean, counts as no
    // declaration, so otherHolder then takes the running sibling for a holder.
    const auto bundle = platform::Bundle::at(app.bundlePath);
    if (!bundle)
        return false;
    const auto v = bundle->value(QStringLiteral("CorvanePathwickClaim"));
    return v && v->isBool() && v->toBool();
}
