#pragma once
// The lines the running app takes on its local socket (<runtime folder>/<bundle id>, this user
// only) from a desktop's own shortcut, where the desktop binds no keys for apps: the shell
// command that sends one is what the Settings window shows to be bound.
#include <QByteArray>
#include <QString>

namespace platform {
struct Bundle;
}

namespace LocalCommands {

inline const QByteArray highlight = QByteArrayLiteral("highlight");
inline const QByteArray talkStart = QByteArrayLiteral("talk start");
inline const QByteArray talkStop = QByteArrayLiteral("talk stop");

// What names a running copy of this build: its bundle identifier, else its executable's name.
QString instanceId(const platform::Bundle& bundle);
// The socket of a build: <runtime folder>/<bundle identifier>.
QString socketPath(const QString& bundleId);
// The command a desktop's custom shortcut runs to send `line`:
//   perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Peer => $ARGV[0])->print("talk start\n")'
//   '/run/user/1000/com.corvane.zephle'   on one line (nothing beyond Debian's essential packages)
QString shellCommand(const QString& bundleId, const QByteArray& line);

} // namespace LocalCommands
