#pragma once
// The Claude Code sessions of this computer, as `history` lists them and `brief` chooses among
// them: every transcript under <config>/projects/<project folder>/<session id>.jsonl (<config>
// is $CLAUDE_CONFIG_DIR, else ~/.claude) that holds a prompt, newest end first, each one's
// figures kept in the data home's cache/history-index.json so an unchanged file is not read
// again.
#include "data_home.h"
#include "transcript_reader.h"

#include <QList>
#include <QString>

namespace engine {

struct ListedSession {
    QString id;   // the file name without ".jsonl"
    QString path; // the transcript
    TranscriptSummary summary;
    // Claude Code ran it for this engine: its folder is inside the data home.
    bool headless = false;
};

QList<ListedSession> listSessions(const DataHome& home);

// The session's own title, else the first line of its first prompt (80 characters at most).
QString sessionTitle(const TranscriptSummary& summary);

// A session id that can name a folder or travel in a link: letters, digits, "-" and "_", not
// beginning with "-" (Claude Code's ids are UUIDs).
bool validSessionId(const QString& id);

} // namespace engine
