#pragma once
// The tool switches: which of the engine's tools each agent may use. The engine owns the
// switches (and applies the organisation policy, whose denials it shows as the
// organisation's); this model asks it for the list, keeps it for the settings pane, and sends
// one switch change at a time. When the assistant's own tools change it signals
// chatToolsChanged(), which the settings pane passes on to the process (ChatTools).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace foundation {
class Scheduler;
}

struct ToolboxTool {
    QString id; // what a switch command names
    QString title;
    QString touches; // what the tool can read or change, in words
    bool on = false;
    bool orgOff = false; // the organisation has switched it off
    bool operator==(const ToolboxTool&) const = default;
};

struct ToolboxAgent {
    QString name; // "chat" is the assistant itself
    QString title;
    bool mission = false;
    QList<ToolboxTool> tools;
    bool operator==(const ToolboxAgent&) const = default;

    // The assistant is shown as "<persona>, Chat and calls"; every other agent by its title.
    QString shownTitle(const QString& personaName) const;
    QString shownTitle() const; // with Marlo::name
};

size_t qHash(const ToolboxTool& t, size_t seed = 0);
size_t qHash(const ToolboxAgent& a, size_t seed = 0);

class ToolboxModel final : public QObject {
    Q_OBJECT
public:
    // What one engine request gives back: its whole standard output and exit status, or
    // `started` false when the engine could not be run at all.
    struct Answer {
        bool started = false;
        int status = -1;
        QByteArray out;
    };
    // Runs the engine with `args`; `done` runs once, on the GUI thread, never inside the call.
    using Engine = std::function<void(const QStringList& args, std::function<void(const Answer&)> done)>;

    struct Deps {
        Engine engine;                           // the engine program (see runEngine)
        std::function<QString()> personaName;    // Marlo::name
        std::function<void(const QString&)> log; // Log::line
    };

    explicit ToolboxModel(Deps deps = {}, QObject* parent = nullptr);

    // Published state.
    const QList<ToolboxAgent>& agents() const { return agents_; }
    bool loading() const { return loading_; }

    // Replaces the list with the engine's. An answer that does not decode gives an empty
    // list; an engine that cannot be run leaves the list as it was. Either way `loading`
    // ends.
    void load();
    // Switches one tool of one agent: shown at once, then sent to the engine. When the
    // engine cannot be run the switch goes back; when it refuses (a tool the organisation
    // has switched off) the list is loaded again, so it shows what the engine holds.
    void set(const ToolboxAgent& agent, const ToolboxTool& tool, bool on);

    // The engine's list, decoded and in display order: agents without tools dropped, the
    // assistant first, then by shown title in code-point order (the engine's order kept
    // between equal titles). Empty when the text is not exactly that JSON object.
    static QList<ToolboxAgent> decode(const QByteArray& output, const QString& personaName);

    // The engine program with the engine environment (no ZEPHLE_CLAUDE), standard error
    // discarded, an engine still running after `timeoutMs` ended.
    static void runEngine(const std::optional<QString>& root, const QProcessEnvironment& env, const QStringList& args,
                          std::function<void(const Answer&)> done, foundation::Scheduler* scheduler = nullptr,
                          qint64 timeoutMs = 60'000);

signals:
    void agentsChanged();
    void loadingChanged();
    // The engine took a change of the assistant's own tools.
    void chatToolsChanged();

private:
    void setLoading(bool loading);
    void publish(const QList<ToolboxAgent>& agents);

    Deps deps_;
    QList<ToolboxAgent> agents_;
    bool loading_ = false;
    int pendingLoads_ = 0;
};
