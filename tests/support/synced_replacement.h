#pragma once
// Whether a file was replaced durably, read from a strace log of the writer
// (`-f -qq -e trace=openat,rename,renameat,renameat2,fsync,fdatasync,close`): its temporary synced
// by its descriptor before the rename over `target`, and the folder `folder` opened and synced
// after it, on the renaming thread.
#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace support {

struct SyncedReplacement {
    bool renamed = false;      // a rename over the target succeeded
    QString temp;              // the name it came from
    bool fileSynced = false;   // the temporary was synced before it
    bool folderSynced = false; // and the folder after it
};

inline SyncedReplacement syncedReplacement(const QByteArray& log, const QString& target, const QString& folder)
{
    struct Call {
        QString thread, text, result;
    };
    static const QRegularExpression line(QStringLiteral("^(\\d+)\\s+(\\w+\\(.*\\))\\s+=\\s+(-?\\d+)"));
    QList<Call> calls;
    for (const QByteArray& raw : log.split('\n'))
        if (const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw)); m.hasMatch())
            calls.append({m.captured(1), m.captured(2), m.captured(3)});
    const auto quoted = [](const QString& path) { return u'"' + path + u'"'; };
    const auto renamed = std::find_if(calls.begin(), calls.end(), [&](const Call& c) {
        return c.text.startsWith(QLatin1String("rename")) && c.text.contains(", " + quoted(target)) && c.result == "0";
    });
    SyncedReplacement out;
    if (renamed == calls.end())
        return out;
    out.renamed = true;
    out.temp = renamed->text.section(u'"', 1, 1);
    QString tempFd;
    for (auto it = calls.begin(); it != renamed; ++it) {
        if (it->thread != renamed->thread)
            continue;
        if (it->text.startsWith(QLatin1String("openat(")) && it->text.contains(quoted(out.temp)))
            tempFd = it->result;
        else if (!tempFd.isEmpty() && it->text == "fsync(" + tempFd + ")" && it->result == "0")
            out.fileSynced = true;
    }
    QString folderFd;
    for (auto it = renamed + 1; it != calls.end() && !out.folderSynced; ++it) {
        if (it->thread != renamed->thread)
            continue;
        if (it->text.startsWith(QLatin1String("openat(")) && it->text.contains(quoted(folder))
            && it->text.contains(QLatin1String("O_DIRECTORY")))
            folderFd = it->result;
        else if (!folderFd.isEmpty() && it->text == "fsync(" + folderFd + ")" && it->result == "0")
            out.folderSynced = true;
        else if (!folderFd.isEmpty() && it->text == "close(" + folderFd + ")")
            break;
    }
    return out;
}

} // namespace support
