#pragma once
// The Claude Code sessions of this computer, as `history` lists them and `brief` chooses among
// them: every transcript under <config>/projects/<project folder>/<session id>.jsonl (<config>
// is $CLAUDE_CONFIG_DIR, else ~/.claude), and the side tasks' own transcripts in
// <project folder>/<session id>/subagents/, that holds a prompt, newest end first, each one's
// figures kept in the data home's cache/history-index.json so an unchanged file is not read
// again.
//
// Transcripts of one project folder are linked by their records' ids: one whose first record
// follows the last record of another goes on with that session (a resume written to a new
// file), so the two are one session of several parts, listed under the newest part. Two that
// begin with the same record share a beginning: every one but the first started is a fork of
// it. A file reached twice (a link beside its target) is listed once; a name that is not UTF-8
// cannot travel to the app and back, so it is passed over, and said on standard error.
#include "data_home.h"
#include "session_index.h"
#include "transcript_reader.h"

#include <QList>
#include <QString>

namespace engine {

struct ListedSession {
    QString id;   // the file name without ".jsonl"; of the newest part
    QString path; // the transcript; the newest part
    // Every part, oldest first, when the session runs over several transcripts; else empty.
    QStringList parts;
    TranscriptSummary summary; // of all its parts together
    // Claude Code ran it for this engine: its folder is inside the data home.
    bool headless = false;
    bool fork = false; // it began as a copy of another session's beginning
};

QList<ListedSession> listSessions(const DataHome& home);

// One transcript file of the projects folder.
struct FoundTranscript {
    QString folder; // its project folder's name: Claude Code's key of the project
    QString path, id;
    FileKey key;
    bool link = false; // reached through a link
};
// The transcripts of the projects folder: each project folder's own, and its side tasks' in
// <session>/subagents/, regular files only. A file reached more than once is kept where it is
// no link.
QList<FoundTranscript> findTranscripts(const QString& projects);

// The session's own title, else the first line of its first prompt (80 characters at most).
QString sessionTitle(const TranscriptSummary& summary);

// A session id that can name a folder or travel in a link: letters, digits, "-" and "_", not
// beginning with "-" (Claude Code's ids are UUIDs).
bool validSessionId(const QString& id);

} // namespace engine
