#pragma once
// The values AT-SPI answers with, as the backend reads them: an object's reference (its
// connection's name and path), lists of them, and answers kept for a bulk read, which may read
// one more than once. Also the names every part of the backend speaks to.
#include <QDBusArgument>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform::lnx {

// An object on the bus: the connection's name and the object's path.
struct AtspiRef {
    QString bus;
    QString path;
    bool operator==(const AtspiRef&) const = default;
};

namespace atspi {

inline const QString accessibleIface = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString componentIface = QStringLiteral("org.a11y.atspi.Component");
inline const QString actionIface = QStringLiteral("org.a11y.atspi.Action");
inline const QString textIface = QStringLiteral("org.a11y.atspi.Text");
inline const QString editableTextIface = QStringLiteral("org.a11y.atspi.EditableText");
inline const QString collectionIface = QStringLiteral("org.a11y.atspi.Collection");
inline const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString nullPath = QStringLiteral("/org/a11y/atspi/null");
inline const QString registryName = QStringLiteral("org.a11y.atspi.Registry");
inline constexpr quint32 screenCoordinates = 0;
// The registry and the bus daemon answer for every application; they get their own bound.
inline constexpr int registryTimeoutMs = 1000;

// The argument inside a value, through a variant if it is wrapped in one.
QDBusArgument dbusArgument(const QVariant& v);
// One "(so)", as sent or as kept by `rereadable`.
std::optional<AtspiRef> readRef(const QVariant& v);
// An "a(so)", as sent or as kept by `rereadable`.
QList<AtspiRef> readRefs(const QVariant& v);
// An answer kept for the reads of a bulk read, which may read it more than once: a D-Bus
// argument can be read only once, so the compound values the reads take apart are taken apart
// here, once, into plain values they read as well.
QVariant rereadable(const QVariant& v);
// A collection's match rule for elements that have every one of `states`.
QDBusArgument statesRule(quint64 states);

} // namespace atspi

} // namespace platform::lnx
