#pragma once
// The snippet expander: while the user types in a chat app, every key press system-wide is
// watched, the last typed characters are kept, and when they end with a snippet's
// abbreviation the paste route erases the abbreviation and pastes the snippet in its place.
// The same watch sees a plain Return in a chat app and makes the picture numbering start over.
//
// The watch is a global key-down monitor of the platform: it only observes, and never sees
// keys that reach this application's own windows. Main thread only.
#include "base/snippets/lens_store.h"
#include "platform/monitors.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
class Privacy;
class Workspace;
} // namespace platform

class Expander : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::Monitors* monitors = nullptr;
        const platform::Workspace* workspace = nullptr; // the app in front at each key
        const platform::Privacy* privacy = nullptr;     // accessibility trust at creation
        platform::Defaults* defaults = nullptr;         // "pictures.at"
        // Features.on(.lenses): asked on every key that passes the Return step.
        std::function<bool()> lensesOn;
        // Whether the edition has the snippets feature at all; without it nothing is watched.
        bool editionHasLenses = true;
        // The bundle identifiers of the chat apps, in which abbreviations expand.
        // The ids of the chat apps, asked at each key (a setting the user may change).
        std::function<QStringList()> promptApps;
        // The paste route's snippet paste: erase `deleting` characters, then paste `text`,
        // only while the app with this process id is in front with its message box focused.
        std::function<void(const QString& text, int deleting, qint64 pid)> paste;
        // Runs the work once accessibility trust is there (at once when it is).
        std::function<void(std::function<void()> work)> whenTrusted;
        std::function<void(const QString&)> log;

        // The running app's: over the installed desktop, the paste route and the feature gate, as
        // the app's wiring makes them.
        static Deps process();
    };

    // The buffer's length in characters as a person counts them.
    static constexpr qsizetype bufferLimit = 32;
    // Platform codes the watch tests.
    static constexpr int returnKey = 36;
    static constexpr int deleteKey = 51;
    static constexpr quint64 controlOptionCommand = 0x40000 | 0x80000 | 0x100000;
    static constexpr quint64 anyChord = 0x20000 | controlOptionCommand;

    // `live`: the process's expander. It becomes `current()` and installs its watch once
    // trust is there; one that is not live only holds its fields.
    Expander(LensStore lenses, bool live, Deps deps, QObject* parent = nullptr);
    ~Expander() override;

    // The live expander, while it lives.
    static Expander* current();

    bool trusted() const { return trusted_; }
    // The answer of an explicit trust query (the settings' "Allow Accessibility…"); the
    // expander's own wait for trust installs the watch when trust arrives.
    void setTrusted(bool trusted);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    const LensStore& lenses() const { return lenses_; }
    bool watching() const { return monitor_.has_value(); }

    // One key-down event as the watch delivers it.
    void handle(const platform::InputEvent& event);
    // The typed characters kept, lower case.
    QString buffer() const { return buffer_; }

    // Tells the views over the library (the Snippets menu) to read it again.
    void announce();

signals:
    void trustedChanged(bool trusted);
    void enabledChanged(bool enabled);
    void changed();

private:
    void install();
    void clear();
    void append(const QString& characters);
    qsizetype matchLength(const QString& abbrevLower) const;

    LensStore lenses_;
    Deps deps_;
    bool trusted_ = false;
    bool enabled_ = true;
    QString buffer_;
    QList<qsizetype> marks_; // where each character of the buffer begins
    std::optional<platform::MonitorToken> monitor_;
    // The trigger list last seen and its abbreviations in lower case, kept while the store
    // hands out the same list.
    QList<LensTrigger> triggers_;
    QStringList lowered_;
    static QPointer<Expander> current_;
};
