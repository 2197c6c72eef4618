#pragma once
// A scripted speech engine for the Whisper manager: each load waits until the test ends it, and
// each pass answers at once from the script (results, or an error), recording its options.
#include "base/speech/whisper_engine.h"

#include <QSet>
#include <QStringList>
#include <deque>

namespace speechtest {

class ScriptedEngine final : public WhisperEngine {
public:
    struct Pass {
        QList<WhisperResult> results;
        std::optional<QString> error;
    };
    std::deque<Pass> script;
    QList<WhisperOptions> seen;
    QString name;        // the model it was made for
    QStringList decodes; // its languages(); empty: any
    void transcribe(const QVector<float>& samples, const WhisperOptions& options,
                    std::function<void(const Outcome&)> done) override
    {
        seen.append(options);
        lastCount = samples.size();
        Pass p;
        if (!script.empty()) {
            p = script.front();
            script.pop_front();
        }
        done(Outcome{p.results, p.error});
    }
    QStringList languages() const override { return decodes; }
    qsizetype lastCount = 0;
};

class ScriptedEngines final : public WhisperEngines {
public:
    struct Load {
        QString id;
        QString folder;
        std::optional<WhisperCompute> compute;
        std::function<void(std::shared_ptr<WhisperEngine>, const QString&)> done;
    };
    QList<Load> loads;
    QSet<QString> installedIds;

    void create(const QString& id, const QString& folder, const std::optional<WhisperCompute>& compute,
                std::function<void(std::shared_ptr<WhisperEngine>, const QString&)> done) override
    {
        loads.append({id, folder, compute, std::move(done)});
    }
    bool installed(const QString& id) const override { return installedIds.contains(id); }

    // Ends load `i` with a new engine (returned, for scripting its passes).
    std::shared_ptr<ScriptedEngine> succeed(qsizetype i)
    {
        auto engine = std::make_shared<ScriptedEngine>();
        engine->name = loads[i].id;
        loads[i].done(engine, QString());
        return engine;
    }
    void fail(qsizetype i, const QString& why) { loads[i].done(nullptr, why); }
};

} // namespace speechtest
