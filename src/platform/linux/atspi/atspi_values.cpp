/*
 * Takes AT-SPI's D-Bus answers apart into plain values and builds the match rule sent the other
 * way. A QDBusArgument is consumed as it is read, so rereadable turns the compound shapes it knows
 * into plain types once, and readRef and readRefs look for those types before they fall back to
 * demarshalling. The signature or the current type is tested before a reference is read, so an
 * unexpected answer gives an empty result or comes back unchanged.
 */
#include "platform/linux/atspi/atspi_values.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>

namespace platform::lnx::atspi {

namespace {

// One "(so)": a connection's name and an object path.
AtspiRef readStructRef(const QDBusArgument& arg)
{
    AtspiRef r;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> r.bus >> path;
    arg.endStructure();
    r.path = path.path();
    return r;
}

} // namespace

QDBusArgument dbusArgument(const QVariant& v)
{
    // Goes through any depth of nested variants; a value that holds no argument gives a default
    // QDBusArgument, whose type matches none of the callers' checks.
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return dbusArgument(v.value<QDBusVariant>().variant());
    return v.value<QDBusArgument>();
}

std::optional<AtspiRef> readRef(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<AtspiRef>())
        return v.value<AtspiRef>();
    const QDBusArgument arg = dbusArgument(v);
    if (arg.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    return readStructRef(arg);
}

QList<AtspiRef> readRefs(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QList<AtspiRef>>())
        return v.value<QList<AtspiRef>>();
    QList<AtspiRef> out;
    const QDBusArgument arg = dbusArgument(v);
    if (arg.currentType() != QDBusArgument::ArrayType)
        return out;
    arg.beginArray();
    while (!arg.atEnd())
        out << readStructRef(arg);
    arg.endArray();
    return out;
}

QVariant rereadable(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return QVariant::fromValue(QDBusVariant(rereadable(v.value<QDBusVariant>().variant())));
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return v;
    const QDBusArgument arg = v.value<QDBusArgument>();
    const QString signature = arg.currentSignature();
    if (signature == QLatin1String("a(so)"))
        return QVariant::fromValue(readRefs(v));
    // The signature has already shown a structure, so readRef has a value to dereference.
    if (signature == QLatin1String("(so)"))
        return QVariant::fromValue(*readRef(v));
    if (signature == QLatin1String("au"))
        return QVariant::fromValue(qdbus_cast<QList<uint>>(arg));
    if (signature == QLatin1String("(iiii)")) {
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return QVariant::fromValue(QList<int>{x, y, w, h});
    }
    if (signature == QLatin1String("a{ss}"))
        return QVariant::fromValue(qdbus_cast<QMap<QString, QString>>(arg));
    return v;
}

QDBusArgument statesRule(quint64 states)
{
    // A match rule (states, attributes, roles, interfaces, each with how it matches, and whether
    // it is turned round): every one of the states; the rest match all.
    QDBusArgument rule;
    rule.beginStructure();
    // The 64-bit set goes out as two 32-bit words, the low one first: a set with only bit 33 gives
    // {0, 2}.
    rule << QList<int>{int(quint32(states)), int(quint32(states >> 32))} << 1;
    // An empty map still needs its key and value types, or the rule's signature would be
    // incomplete.
    rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    rule.endMap();
    rule << 1 << QList<int>{} << 1 << QStringList{} << 1 << false;
    rule.endStructure();
    return rule;
}

} // namespace platform::lnx::atspi
