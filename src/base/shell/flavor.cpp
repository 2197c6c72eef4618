/*
 * Works out which edition the process is, what that edition includes and which builds belong to
 * its line, and brings settings over from earlier builds. resolve() picks the edition from the
 * bundle or the environment, and current() keeps that answer for the life of the process. The
 * feature sets here are only lists; Features applies them along with its other limits.
 * migrateSettings() copies preferences between domains and leaves a marker in the new one so that
 * the copy happens once.
 */
#include "base/shell/flavor.h"

#include "base/foundation/setting.h"
#include "base/shell/log.h"
#include "base/shell/shell_settings.h"
#include "platform/desktop.h"

QString Flavor::rawValue() const
{
    switch (value) {
    case hobbet:
        return QStringLiteral("hobbet");
    case lumora:
        return QStringLiteral("lumora");
    case mossby:
        return QStringLiteral("mossby");
    }
    return QStringLiteral("hobbet");
}

QString Flavor::name() const
{
    QString raw = rawValue();
    // Indexing the first character needs a non-empty string; rawValue() returns one even for a
    // value outside the enum.
    raw[0] = raw[0].toUpper();
    return raw;
}

std::optional<Flavor> Flavor::fromRawValue(const QString& raw)
{
    // Compares with rawValue(), so the spelling lives in one place. The match is case-sensitive:
    // "mossby" is found, "Mossby" is not.
    for (Value v : {hobbet, lumora, mossby})
        if (Flavor(v).rawValue() == raw)
            return Flavor(v);
    return std::nullopt;
}

Flavor Flavor::resolve(const platform::Bundle& bundle, const QProcessEnvironment& env)
{
    // A key that is present but not a string does not settle the matter; the environment is asked
    // next.
    if (auto key = bundle.value(QStringLiteral("CorvaneApp")); key && key->isString())
        return fromRawValue(key->toString()).value_or(Flavor(hobbet));
    if (env.contains(QStringLiteral("ZEPHLE_FLAVOR")))
        return fromRawValue(env.value(QStringLiteral("ZEPHLE_FLAVOR"))).value_or(Flavor(hobbet));
    return Flavor(hobbet);
}

Flavor Flavor::current()
{
    // Resolved at the first call, so a later change to the environment has no effect on the
    // edition.
    static const Flavor edition
        = resolve(platform::Desktop::current().bundle(), QProcessEnvironment::systemEnvironment());
    return edition;
}

FeatureSet Flavor::mossbyFeatures()
{
    return {Feature::capture,  Feature::lenses, Feature::commands, Feature::usage, Feature::history,
            Feature::sessions, Feature::pin,    Feature::makeRoom, Feature::guide};
}

FeatureSet Flavor::lumoraFeatures()
{
    // Location and board are listed, but Features::isAllowed() still refuses them because they are
    // in its withheld set.
    return {Feature::voice, Feature::chat,     Feature::missions,  Feature::telegram,
            Feature::phone, Feature::location, Feature::webStatus, Feature::board};
}

FeatureSet Flavor::mossbyTakes() { return {Feature::capture, Feature::lenses}; }

bool Flavor::mossbyRunning(const platform::Workspace& workspace)
{
    return workspace.isRunning(QStringLiteral("com.corvane.mossby"))
           || workspace.isRunning(QStringLiteral("dev.corvane.mossby"));
}

bool Flavor::mossbyRunning() { return mossbyRunning(platform::Desktop::current().workspace()); }

QMap<QString, QString> Flavor::builds(Flavor edition)
{
    // The team edition's line also includes these two full builds, giving six entries in all; the
    // public edition lists only its own two. A QMap iterates by identifier, not in the order
    // written here.
    QMap<QString, QString> full{{QStringLiteral("dev.zephle-lab.Zephle"), QStringLiteral("Hobbet Dev")},
                                {QStringLiteral("com.corvane.hobbet"), QStringLiteral("Hobbet")}};
    switch (edition.value) {
    case hobbet:
        return full;
    case mossby:
        return {{QStringLiteral("dev.corvane.mossby"), QStringLiteral("Mossby Dev")},
                {QStringLiteral("com.corvane.mossby"), QStringLiteral("Mossby")}};
    case lumora:
        full.insert(QStringLiteral("dev.ferngate.lumora"), QStringLiteral("Lumora Dev"));
        full.insert(QStringLiteral("com.ferngate.lumora"), QStringLiteral("Lumora"));
        full.insert(QStringLiteral("dev.corvane.lumora"), QStringLiteral("Lumora Dev (old ID)"));
        full.insert(QStringLiteral("com.corvane.lumora"), QStringLiteral("Lumora (old ID)"));
        return full;
    }
    return full;
}

QMap<QString, QString> Flavor::builds() { return builds(current()); }

Flavor::Migration Flavor::migrateSettings(Flavor edition, const std::optional<QString>& bundleId,
                                          platform::Defaults& standard,
                                          const std::function<platform::Defaults&(const QString&)>& domain)
{
    Migration m;
    // The full edition is the one copied from, so it has nothing to fetch. Without an identifier
    // there is no telling a development build from a release.
    if (edition == hobbet || !bundleId || bundleId->isEmpty())
        return m;
    if (shell_settings::migratedFrom.stored(standard))
        return m;
    m.ran = true;
    const bool dev = bundleId->startsWith(QLatin1String("dev."));
    // Development builds copy from development domains and releases from releases. For example,
    // dev.ferngate.lumora reads dev.zephle-lab.Zephle first and then dev.corvane.lumora.
    QStringList sourceIds{dev ? QStringLiteral("dev.zephle-lab.Zephle") : QStringLiteral("com.corvane.hobbet")};
    if (edition == lumora)
        sourceIds << (dev ? QStringLiteral("dev.corvane.lumora") : QStringLiteral("com.corvane.lumora"));
    QSet<QString> excluded;
    // The team edition leaves these four icon settings behind, so it starts with its own values
    // for them.
    if (edition == lumora)
        excluded = {shell_settings::iconAnchor.key, shell_settings::iconAnchorScale.key, shell_settings::iconPinned.key,
                    shell_settings::iconPinOffset.key};

    for (const QString& id : sourceIds) {
        platform::Defaults& src = domain(id);
        src.synchronize();
        if (src.keys().isEmpty())
            continue;
        const QVariantMap values = src.dictionary();
        m.sources << id;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QString& key = it.key();
            // A key that already has a value is kept, so the user's settings here win, and so does
            // the earlier source: a key in both domains comes from the full edition's. The
            // marker's own key is skipped because copying it would mark this domain as finished
            // before the loop ends.
            if (excluded.contains(key) || key == shell_settings::migratedFrom.key
                || key.startsWith(QLatin1String("NSWindow Frame")) || standard.object(key))
                continue;
            standard.set(key, it.value());
            ++m.copied;
        }
    }
    // Written last, so a run that is cut short starts again at the next launch and passes over the
    // keys it already copied. "none" is stored when no source had settings, which also stops later
    // runs.
    shell_settings::migratedFrom.set(standard, m.sources.isEmpty() ? QStringLiteral("none") : m.sources.join(", "));
    Log::line(QStringLiteral("settings: %1 copied from %2 on first launch")
                  .arg(m.copied)
                  .arg(m.sources.isEmpty() ? QStringLiteral("nothing") : m.sources.join(" then ")));
    return m;
}

void Flavor::migrateSettings()
{
    auto& desktop = platform::Desktop::current();
    migrateSettings(current(), desktop.bundle().identifier, desktop.standardDefaults(),
                    [&desktop](const QString& name) -> platform::Defaults& { return desktop.domain(name); });
}
