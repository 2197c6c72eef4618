#pragma once
// A desktop whose mail program is a given desktop file, for as long as it lives: the file in a
// data home of its own, named the default for mailto: links in a config home of its own, and no
// desktop environment, so xdg-mime and xdg-open find it as a plain session's tools would. With
// `opener` it also puts a stand-in xdg-open first on PATH that writes each call's arguments,
// one a line, into its own file.
#include "support/scoped_variable.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <memory>
#include <vector>

namespace support {

class MailDesktop {
public:
    MailDesktop(const QString& root, const QString& desktopFile, bool opener = false) : root_(root)
    {
        const QDir dir(root);
        dir.mkpath(QStringLiteral("data/applications"));
        dir.mkpath(QStringLiteral("config"));
        dir.mkpath(QStringLiteral("bin"));
        ok_ = write(dir.filePath(QStringLiteral("data/applications/") + desktopFile),
                    QStringLiteral("[Desktop Entry]\nType=Application\nName=Mail\nExec=/bin/true %u\n"
                                   "MimeType=x-scheme-handler/mailto;\n"))
              && write(dir.filePath(QStringLiteral("config/mimeapps.list")),
                       QStringLiteral("[Default Applications]\nx-scheme-handler/mailto=%1\n").arg(desktopFile));
        set("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
        set("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "BROWSER", "DEFAULT_BROWSER"})
            set(name, std::nullopt);
        if (opener) {
            const QString script = dir.filePath(QStringLiteral("bin/xdg-open"));
            ok_ = ok_
                  && write(script, QStringLiteral("#!/bin/sh\nout='%1'\n: > \"$out.tmp\"\n"
                                                  "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.tmp\"; done\n"
                                                  "mv -f \"$out.tmp\" \"$out\"\n")
                                       .arg(calls()))
                  && QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            set("PATH", dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + qgetenv("PATH"));
        }
    }
    ~MailDesktop()
    {
        // Put back last first, so each variable returns to what it was before this desktop.
        while (!kept_.empty())
            kept_.pop_back();
    }
    MailDesktop(const MailDesktop&) = delete;
    MailDesktop& operator=(const MailDesktop&) = delete;
    bool ok() const { return ok_; }
    // Where the stand-in xdg-open writes the arguments of its last call.
    QString calls() const { return root_ + QStringLiteral("/xdg-open-calls"); }
    QStringList lastCall() const
    {
        QFile f(calls());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    void set(const char* name, const std::optional<QByteArray>& value)
    {
        kept_.push_back(std::make_unique<ScopedVariable>(name, value));
    }
    static bool write(const QString& path, const QString& text)
    {
        QSaveFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0 && f.commit();
    }
    QString root_;
    bool ok_ = false;
    std::vector<std::unique_ptr<ScopedVariable>> kept_;
};

} // namespace support
