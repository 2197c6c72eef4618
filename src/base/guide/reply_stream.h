#pragma once
// The reply of a guide run rebuilt from its stream file while the engine writes it: the bytes
// read since the last look go in, the reply lines they complete come out. A file line split
// between two reads waits for its line feed, a reply line split over several text pieces waits
// for its "\n", and the run's "result" line ends the stream: what follows it, and the reply
// line still being written, are left to the run's end, which reads the whole answer.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Guide {

class ReplyStream {
public:
    // The reply lines completed by `bytes`, in order, each given once; none once the stream has
    // ended, also for the lines of the read that ended it.
    QStringList feed(const QByteArray& bytes);

    bool ended() const { return ended_; }
    // The reply text rebuilt so far.
    const QString& text() const { return text_; }
    // How many reply lines were handed out.
    int handled() const { return handled_; }

private:
    QByteArray pending_;
    QString text_;
    int handled_ = 0;
    bool ended_ = false;
};

} // namespace Guide
