/*
 * Turns sound files into text for two command-line modes and reports through the process control.
 * Each entry point only posts its work and returns; results arrive later in callbacks, and the
 * process ends from there, with 1 when the model fails to load. The benchmark loads the model
 * first, then steps through files and runs with one shared state object that its pending callbacks
 * keep alive.
 */
#include "app/modes/stt_modes.h"

#include "base/devmodes/process_control.h"
#include "base/speech/whisper.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <memory>

namespace SttModes {

namespace {
double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Progress of one benchmark. The mode is copied because the caller's may be gone by the time a
// callback runs; whisper and io are only borrowed and must outlive the last step. Both file and
// run count from 0, and samples belong to the current file.
struct Bench {
    devmodes::BenchStt mode;
    Whisper* whisper = nullptr;
    devmodes::ProcessControl* io = nullptr;
    QVector<float> samples;
    qsizetype file = 0;
    qint64 run = 0;
};

// Does one run, then posts itself for the next. With 2 files and 3 runs, file 0 gets runs 0 to 2,
// run 3 moves on to file 1, and after that file's runs the index reaches 2 and the process exits
// with 0.
void next(const std::shared_ptr<Bench>& b)
{
    if (b->run >= b->mode.runCount()) {
        ++b->file;
        b->run = 0;
        while (b->file < b->mode.files.size()) {
            QString why;
            b->samples = Whisper::samples(b->mode.files[b->file], &why);
            if (!why.isEmpty())
                b->io->printError(QStringLiteral("zephle: ") + b->mode.files[b->file] + QStringLiteral(": ") + why);
            // With a run count of 0 nothing is transcribed, but the loop still reads each file, so
            // its errors are reported.
            if (b->mode.runCount() > 0)
                break;
            ++b->file;
        }
        if (b->file >= b->mode.files.size()) {
            b->io->exit(0);
            return;
        }
    }
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    b->whisper->transcribe(b->samples, b->mode.model, b->mode.language, !b->mode.full, [b, timer](const QString& text) {
        const double ms = msSince(*timer);
        QJsonObject r;
        // 48000 samples are recorded as 3 seconds.
        r["audio_s"] = double(b->samples.size()) / 16000.0;
        // The recogniser runs on the CPU here; "gpu" records that --gpu asked for one.
        r["compute"] = b->whisper->compute() ? "gpu" : "cpu";
        r["confidence"] = double(b->whisper->lastConfidence());
        r["event"] = "run";
        r["file"] = b->mode.files[b->file];
        r["forced"] = b->mode.language.value_or(QString());
        r["lang"] = b->whisper->lastLanguage();
        r["model"] = b->mode.model;
        r["ms"] = ms;
        r["quick"] = !b->mode.full;
        r["run"] = QJsonValue(b->run);
        r["text"] = text;
        b->io->print(record(r));
        ++b->run;
        // The next run starts on a later turn, so a long bench never deepens the stack.
        b->io->post([b] { next(b); });
    });
}
} // namespace

QString record(const QJsonObject& object)
{
    // In JSON a slash can only stand inside a string, where the escaped form means the same, so
    // replacing it across the whole text keeps the record valid.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)).replace("/", "\\/");
}

void transcribe(const devmodes::Transcribe& mode, Whisper& whisper, devmodes::ProcessControl& io)
{
    // Empty when no word follows, as value() gives a default past the end.
    const QString file = mode.args.value(mode.position + 1);
    // The file and model are copied since mode may be gone when this runs; whisper and io are held
    // by reference and must live on.
    io.post([file, model = mode.model, &whisper, &io] {
        // A file that gives no sound is an error of the call, not an empty transcript.
        QString why;
        const QVector<float> samples = Whisper::samples(file, &why);
        if (samples.isEmpty()) {
            io.printError(QStringLiteral("zephle: cannot transcribe ") + file + QStringLiteral(": ")
                          + (why.isEmpty() ? QStringLiteral("no samples") : why));
            io.exit(1);
            return;
        }
        whisper.transcribe(samples, model, std::nullopt, false, [&whisper, &io, file, model](const QString& text) {
            // A model that did not load gives no transcript, which is no success.
            if (whisper.state().kind == WhisperState::Kind::failed) {
                io.printError(QStringLiteral("zephle: cannot transcribe ") + file + QStringLiteral(" with ") + model
                              + QStringLiteral(": ") + whisper.state().text);
                io.exit(1);
                return;
            }
            io.print(QStringLiteral("[") + whisper.lastLanguage() + QStringLiteral("] ") + text);
            io.exit(0);
        });
    });
}

void bench(const devmodes::BenchStt& mode, Whisper& whisper, devmodes::ProcessControl& io)
{
    if (mode.gpu)
        whisper.setCompute(WhisperCompute::gpu());
    auto b = std::make_shared<Bench>();
    b->mode = mode;
    b->whisper = &whisper;
    b->io = &io;
    b->file = -1;
    b->run = mode.runCount(); // so the first step moves to the first file
    io.post([b] {
        // The load is timed apart from the runs, so the first run's figure does not include it.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        b->whisper->prepare(b->mode.model, [b, timer] {
            if (b->whisper->state().kind == WhisperState::Kind::failed) {
                b->io->printError(QStringLiteral("zephle: cannot load ") + b->mode.model + QStringLiteral(": ")
                                  + b->whisper->state().text);
                b->io->exit(1);
                return;
            }
            QJsonObject r;
            r["event"] = "load";
            r["model"] = b->mode.model;
            r["ms"] = msSince(*timer);
            b->io->print(record(r));
            next(b);
        });
    });
}

} // namespace SttModes
