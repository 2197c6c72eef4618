#pragma once
// The application's notification centre: named notifications posted synchronously on the
// posting thread, for services that must react to a change made elsewhere (feature switches).
#include <QObject>
#include <QString>

namespace foundation {

class Notifications : public QObject {
    Q_OBJECT
public:
    static Notifications& center();
    void post(const QString& name) { emit posted(name); }
signals:
    void posted(const QString& name);
};

} // namespace foundation
