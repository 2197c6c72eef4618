#pragma once
// A session the live status card can follow: its transcript and the name the session menu
// shows for it.
#include <QList>
#include <QString>

struct HistorySession;

struct StatusSession {
    QString id;
    QString title;
    QString path; // the transcript the reader follows
    QString end;  // the session's last time stamp as the history lists it; may be empty

    bool operator==(const StatusSession&) const = default;

    // The session of one transcript file, as the render mode shows it: no id, no end, and the
    // first 8 characters of the file's name without its extension, then "…".
    static StatusSession ofTranscript(const QString& path);
    // The menu's sessions: the newest `most` sessions of the history that Claude Code ran for
    // a person (not headless) and that have a transcript, newest first.
    static QList<StatusSession> newest(const QList<HistorySession>& history, qsizetype most);
};
