#pragma once
// Small file operations shared by every subcommand. Writes are whole and atomic (a temporary
// sibling renamed over the target), so a reader polling a run folder never sees half a file.
#include <QByteArray>
#include <QString>
#include <optional>

namespace engine {

std::optional<QByteArray> readBytes(const QString& path);
// The file as UTF-8 text, untouched; none when it is missing, unreadable or not UTF-8.
std::optional<QString> readText(const QString& path);
// The same, trimmed of white space and line breaks at both ends (how the app reads attribute files).
std::optional<QString> readAttribute(const QString& path);

// Writes `data` whole under a temporary name and renames it over `path`. `mode` is the new
// file's permission bits (0600 for private copies).
bool writeAtomic(const QString& path, const QByteArray& data, unsigned mode = 0644);
bool writeTextAtomic(const QString& path, const QString& text, unsigned mode = 0644);
// Copies a file's bytes to `to` (atomically, with `mode`).
bool copyFile(const QString& from, const QString& to, unsigned mode);

bool isExecutableFile(const QString& path);

// The media type of a picture by its first bytes: JPEG, GIF, WebP, else PNG (a copied
// Telegram photo may be any of them).
QString imageType(const QByteArray& bytes);

} // namespace engine
