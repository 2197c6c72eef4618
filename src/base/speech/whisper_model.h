#pragma once
// One row of the Whisper model table: the engine's identifier (also the model's folder and the
// text after "whisper:" in the recognizer setting), the label shown, the download size with a
// note, and a one-line note on measured errors and speed.
#include <QList>
#include <QString>

struct WhisperModel {
    QString id;
    QString label;
    QString size;
    QString bench;
    bool operator==(const WhisperModel&) const = default;
    // The six Whisper models, then the recogniser this machine has installed.
    static const QList<WhisperModel>& all();
    // The identifier of the recogniser installed with the system (pocketsphinx's English model).
    static const QString& local();
};
