// The desktop files by which a running program is known by its desktop-file id: a file's
// claimed window class, the program its Exec line runs, its name; subfolder ids and hidden or
// non-application files.
#include "platform/linux/desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::lnx::DesktopEntries;

namespace {
// Makes the parent folders as well, so a test can place an entry in a subfolder in one call.
void writeEntry(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(DesktopEntries, AFileGivesItsNameClassAndProgram)
{
    // Where no entry is expected, the remaining columns are unused. The rows show that a later
    // action group doesn't replace the main name, that "env" and its assignments are skipped to
    // reach the real program, and that a program that can't be found leaves an entry with an empty
    // path.
    const struct {
        const char* text;
        bool entry;
        const char* name;
        const char* wmClass;
        const char* program;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Mousepad\nExec=true %U\n", true, "Mousepad", "", "true"},
        {"[Desktop Entry]\nType=Application\nName=Chromium\nExec=\"/bin/true\" --x %U\nStartupWMClass=chromium\n"
         "[Desktop Action new]\nName=New Window\nExec=/bin/true\n",
         true, "Chromium", "chromium", "true"},
        {"[Desktop Entry]\nType=Application\nName=Env\nExec=env LANG=C true\n", true, "Env", "", "true"},
        {"[Desktop Entry]\nType=Link\nName=A link\nURL=http://localhost/\n", false, "", "", ""},
        {"[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=true\n", false, "", "", ""},
        {"[Desktop Entry]\nType=Application\nName=Nowhere\nExec=no-such-program-here\n", true, "Nowhere", "", ""},
    };
    for (const auto& c : cases) {
        const std::optional<DesktopEntries::Entry> e = DesktopEntries::parse(QStringLiteral("x"), c.text);
        ASSERT_EQ(e.has_value(), c.entry) << c.text;
        // The rejected rows end here, as there is nothing to compare.
        if (!e)
            continue;
        EXPECT_EQ(e->name, QLatin1String(c.name)) << c.text;
        EXPECT_EQ(e->wmClass, QLatin1String(c.wmClass)) << c.text;
        // The program is the resolved file: its name is what a table can show.
        EXPECT_EQ(QFileInfo(e->program).fileName().startsWith(QLatin1String(c.program)), true)
            << c.text << " gave " << qPrintable(e->program);
        // Every name starts with the empty string, so the check above would accept any path for
        // the "Nowhere" row. This one demands that it is empty.
        EXPECT_EQ(e->program.isEmpty(), QByteArray(c.program).isEmpty()) << c.text;
    }
}

TEST(DesktopEntries, TheFirstDataFolderWinsAndSubfoldersNameTheId)
{
    // The order passed to read() is the precedence, with the home folder first.
    QTemporaryDir home, system;
    writeEntry(home.filePath("applications/org.example.Chat.desktop"),
               "[Desktop Entry]\nType=Application\nName=My Chat\nExec=/bin/true\n");
    // This has the same id as the home entry and must be dropped entirely, not listed second.
    writeEntry(system.filePath("applications/org.example.Chat.desktop"),
               "[Desktop Entry]\nType=Application\nName=Their Chat\nExec=/bin/true\n");
    // The subfolder becomes part of the id, so kde/konsole.desktop is known as "kde-konsole".
    writeEntry(system.filePath("applications/kde/konsole.desktop"),
               "[Desktop Entry]\nType=Application\nName=Konsole\nExec=/bin/true\n");
    QStringList seen;
    for (const DesktopEntries::Entry& e : DesktopEntries::read({home.path(), system.path()}))
        seen << e.id + '=' + e.name;
    // Sorting keeps the order of the listing out of the test.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"kde-konsole=Konsole", "org.example.Chat=My Chat"}));
}
