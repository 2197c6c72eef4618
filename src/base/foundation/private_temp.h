#pragma once
// Temporary files that only this user can read: screenshots and context texts handed to the
// engine hold what was on the user's screen and in their conversations, so they never go into
// the shared temporary folder. They live in a folder of the user's own, mode 0700, and each
// file is created 0600 under a name no one can guess.
#include <QByteArray>
#include <QString>
#include <optional>

namespace foundation {

// The user's private temporary folder, checked (and created when missing) on every call:
// $XDG_RUNTIME_DIR/zephle when the runtime folder is usable, else <temp>/zephle-<uid>.
// None when neither place can be made private.
std::optional<QString> privateTempFolder();
// The same with the runtime folder (may be empty) and the temporary folder passed in.
std::optional<QString> privateTempFolder(const QString& runtimeDir, const QString& tempDir);

// Makes `path` a private folder: created 0700 when missing; an existing one must be a real
// folder (not a symbolic link) owned by this user, and is narrowed to 0700 when it is wider.
// False when the place cannot be made so.
bool ensurePrivateFolder(const QString& path);

// "zephle-<kind>-<UUID>.<ext>", the UUID in upper case: zephle-shot-1B4E28BA-....png
QString privateTempName(const QString& kind, const QString& ext);

// Writes `bytes` whole to a new file "zephle-<kind>-<UUID>.<ext>" in `folder`, created 0600
// and never over an existing file or through a link. The path, or none when nothing was
// written (a partly written file is removed).
std::optional<QString> writePrivateTempFile(const QString& folder, const QString& kind, const QString& ext,
                                            const QByteArray& bytes);
// The same in privateTempFolder().
std::optional<QString> writePrivateTempFile(const QString& kind, const QString& ext, const QByteArray& bytes);

// Creates `path` empty with mode 0600, never over an existing file or through a link, for a
// tool that writes into it afterwards (rewriting a file keeps its mode). False when it cannot.
bool createPrivateFile(const QString& path);

} // namespace foundation
