// The workspace the board tile opens: the first of workspaces.json by name, strictly read.
#include "base/checklist/checklist_workspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Writes one workspaces.json after another into a temporary home and checks which workspace is
// picked, then which folder the board falls back to.
TEST(ChecklistWorkspace, TheFirstByNameOrNone)
{
    QTemporaryDir home;
    struct Case {
        const char* file; // nullptr: no file
        // Names sort by character code, so "Zed" comes before "alpha". An entry that isn't an
        // object spoils the file even when an earlier one is good.
        std::optional<std::pair<QString, QString>> first;
    } cases[] = {
        {nullptr, std::nullopt},
        {R"({"beta": {"folder": "/b"}, "alpha": {"name": "x"}})", std::nullopt}, // alpha comes first
        {R"({"alpha": {"folder": "/a"}, "Zed": {"folder": "/z"}})", std::pair<QString, QString>("Zed", "/z")},
        {R"([{"folder": "/a"}])", std::nullopt},
        {R"({"alpha": {"folder": "/a"}, "beta": "/b"})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"Shop": {"folder": "/work/shop", "other": 1}})", std::pair<QString, QString>("Shop", "/work/shop")},
    };
    for (const Case& c : cases) {
        QFile::remove(home.filePath("workspaces.json"));
        // The file object ends with this block, which flushes and closes it before the read.
        if (c.file) {
            QFile f(home.filePath("workspaces.json"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        EXPECT_EQ(ChecklistWorkspace::first(home.path()), c.first) << (c.file ? c.file : "(none)");
    }
    // The last case's file is still on disk, so its folder wins over the fallback.
    EXPECT_EQ(ChecklistWorkspace::folder(home.path(), QString("/opt/root")), "/work/shop");
    QFile::remove(home.filePath("workspaces.json"));
    EXPECT_EQ(ChecklistWorkspace::folder(home.path(), QString("/opt/root")), "/opt/root");
    EXPECT_EQ(ChecklistWorkspace::folder(home.path(), std::nullopt), "");
}
