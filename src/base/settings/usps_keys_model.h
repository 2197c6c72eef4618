#pragma once
// The package-tracking keys as the Packages pane holds them: what the engine last said it keeps,
// the two keys as typed and the outcome of the last save or removal. The keys go to the engine
// once, on its standard input, and the fields are emptied once it has stored them; they are
// never stored, logged or put on a command line here. A save that failed keeps what was typed,
// so the user need not type it again. Main thread.
#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class UspsKeysModel final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        // The engine program; none when no engine root is known, and then nothing is run.
        std::function<std::optional<QString>()> program;
        // The environment it runs in (this process's own when empty).
        std::optional<QProcessEnvironment> environment;
    };
    // The running app's is made over its engine by src/app/wiring/settings_sources_wiring.cpp.
    explicit UspsKeysModel(Deps deps, QObject* parent = nullptr);

    bool saved() const { return saved_; }
    // False once the engine said it has no keyring to keep keys in.
    bool keyring() const { return keyring_; }
    const QString& clientID() const { return clientID_; }
    const QString& secret() const { return secret_; }
    const QString& note() const { return note_; }
    // A save or removal is running: the engine has the keys and the keyring has not answered.
    bool busy() const { return busy_; }
    void setClientID(const QString& text);
    void setSecret(const QString& text);
    // Whether both keys, trimmed, hold something.
    bool canSave() const;

    void refresh();
    void save();
    void remove();

    // Blanks and tabs off both ends; a pasted key's line breaks go too, since a key never holds one.
    static QString trimmed(const QString& key);
    // The compact object the engine reads on a save.
    static QByteArray payload(const QString& clientID, const QString& secret);
    // What a status answer says: saved, and whether the engine has a keyring at all.
    struct Status {
        bool saved = false;
        bool keyring = true;
        bool locked = false; // the keyring stayed locked: it could not ask for its password
    };
    static Status status(const QByteArray& answer);
    static bool savedBy(const QByteArray& answer);

    static inline const QString savedNote = QStringLiteral("Saved in your Keychain.");
    static inline const QString failedNote = QStringLiteral("Couldn't save them.");
    static inline const QString removedNote = QStringLiteral("Removed from your Keychain.");
    static inline const QString notRemovedNote = QStringLiteral("Couldn't remove them.");
    static inline const QString savingNote = QStringLiteral("Saving them in your keyring\u2026");
    static inline const QString removingNote = QStringLiteral("Removing them from your keyring\u2026");
    static inline const QString lockedNote
        = QStringLiteral("Not saved: your keyring is locked and did not unlock, as it could not ask for its password. "
                         "Unlock it (with Passwords and Keys, or by logging in again), then save again.");
    static inline const QString noKeyringNote
        = QStringLiteral("No keyring is reachable on this desktop (the Secret Service), so keys can't be saved here.");

signals:
    void changed();

private:
    // `starting` runs just before the engine does; with no engine to ask, neither runs.
    void run(const QStringList& args, const std::optional<QByteArray>& input,
             std::function<void(const QByteArray&)> done, const std::function<void()>& starting = {});
    // A save or removal has started: it shows until the engine answers.
    void working(const QString& note);

    Deps deps_;
    bool saved_ = false;
    bool keyring_ = true;
    bool busy_ = false;
    QString clientID_;
    QString secret_;
    QString note_;
};
