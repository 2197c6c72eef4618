#pragma once
// The focus as the applications announce it on the accessibility bus. AT-SPI's toolkits send an
// event only once a client has told the registry it listens for it, so following starts with
// RegisterEvent, as an AT-SPI client's does; then each app's object that said it took the focus
// (`object:state-changed:focused` with 1, or `focus:`) is kept by the app's connection and the
// object's path, and let go when that object says it lost it. Thread-safe; the events are taken
// on the application's main thread.
#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QDBusMessage;

namespace platform::lnx {

class AtspiFocusEvents : public QObject {
    Q_OBJECT
public:
    struct Deleter {
        void operator()(AtspiFocusEvents* events) const;
    };
    using Held = std::unique_ptr<AtspiFocusEvents, Deleter>;

    // Follows the focus events of every app on `connection`'s bus; none where there is no
    // application object to take them or the registry refused.
    static Held follow(QDBusConnection connection);

    // The path of the object the app on this connection last announced as focused; none while
    // it announced none or its last one lost the focus.
    std::optional<QString> focusedPath(const QString& bus) const;
    // Announcements taken so far, of any app.
    quint64 heard() const;
    // The focus read from the app's tree, kept as if announced until an announcement of its own.
    void found(const QString& bus, const QString& path);

private Q_SLOTS:
    void stateChanged(const QDBusMessage& message);
    void focused(const QDBusMessage& message);

private:
    AtspiFocusEvents() = default;
    mutable QMutex lock_;
    QHash<QString, QString> paths_;
    quint64 heard_ = 0;
};

} // namespace platform::lnx
