#pragma once
// One running copy per build: the first launch listens on a local socket named after the bundle
// identifier in the user's runtime folder; a second launch hands it "reopen" (what a click on
// the Dock icon says to a running application) and ends. "quit" asks the running copy to quit.
#include <QObject>
#include <QString>

class QLocalServer;

class ReopenChannel : public QObject {
    Q_OBJECT
public:
    // The socket of a build: <runtime folder>/<bundle identifier>.
    static QString socketPath(const QString& bundleId);
    // Sends one word to the running copy; false when none answers.
    static bool send(const QString& bundleId, const QByteArray& word);

    explicit ReopenChannel(QObject* parent = nullptr);
    // Starts listening (a socket left behind by a copy that died is replaced).
    bool listen(const QString& bundleId);

signals:
    void reopen();
    void quitRequested();

private:
    void take(const QByteArray& word);
    QLocalServer* server_ = nullptr;
};
