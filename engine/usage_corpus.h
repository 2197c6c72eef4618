#pragma once
// Every Claude Code transcript of this computer with its usage figures, for `usage` and `stats`:
// the files under <config>/projects/ (findTranscripts), their figures kept in cache/usage-index.bin
// so only changed files are read, each reply counted once across all of them (a session forked or
// copied into a second file repeats the replies of the first, which keep them), and each file told
// as the user's, this engine's agents' or one of `limits`' own checks.
#include "data_home.h"
#include "usage_figures.h"

#include <QList>

namespace engine {

struct UsageTranscript {
    QString folder; // its project folder: Claude Code's key of the project
    QString id;     // the file name without ".jsonl"
    UsageFigures figures;
    bool ours = false;  // Claude Code ran it for this engine: its folder is inside the data home
    bool check = false; // one of `limits`' own sessions (in <data home>/usage/limits-check)
};

struct UsageCorpus {
    QList<UsageTranscript> transcripts;
    bool found = false; // the projects folder is there: what it holds was counted

    static UsageCorpus read(const DataHome& home);
    // What a count of the corpus rests on, without reading a transcript or the index: the
    // projects folder and each transcript's place, size and modification time. Equal stamps,
    // equal corpora.
    static QByteArray stamp(const DataHome& home);
    // Claude Code's key of a project folder: the path with every character other than an ASCII
    // letter or digit written as "-" ("/home/ann/.zephle" reads "-home-ann--zephle").
    static QString projectKey(const QString& path);
};

} // namespace engine
