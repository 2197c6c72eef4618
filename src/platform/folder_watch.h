#pragma once
// Tells when anything in a set of folders changes: an entry made, removed, renamed, written or
// touched, or the folder itself gone. A file written in place counts too (QFileSystemWatcher's
// folder watch hears only entries come and go). Linux's inotify tells us; nothing is polled, so
// a watcher of hundreds of folders costs nothing while nothing changes. Delivered on the thread
// that made the watch, through its event loop; several changes in a row come as one signal.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class QSocketNotifier;
class QTimer;

namespace platform {

class FolderWatch : public QObject {
    Q_OBJECT
public:
    // Changes are gathered for `gatherMs` after the first before changed() is emitted.
    explicit FolderWatch(int gatherMs = 30, QObject* parent = nullptr);
    ~FolderWatch() override;

    // Watches exactly these folders and files from now on (missing folders are left out; a
    // file is heard through its folder, whatever else happens there). `added` tells whether a
    // folder is watched now that was not before: what changed in it before this call is not
    // heard, so the caller looks once more. False when the system refused a watch (no inotify,
    // or its watches used up): the caller cannot count on hearing every change.
    bool watch(const QStringList& folders, const QStringList& files = {}, bool* added = nullptr);
    // Whether every folder asked for last is watched.
    bool complete() const { return complete_; }
    QStringList folders() const { return byPath_.keys(); }

signals:
    void changed();

private:
    void readEvents();
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* gather_ = nullptr;
    QHash<QString, int> byPath_;
    QHash<int, QString> byWatch_;
    // Folders watched for some of their files only: those files' names.
    QHash<QString, QSet<QByteArray>> only_;
    bool complete_ = false;
};

} // namespace platform
