/*
 * Writes files through writeFileAtomically in a temporary folder and checks what is left on disk:
 * the content, the permission bits and the folder listing. The listing matters as much as the
 * content, because a stray temporary file would show up only there. Tests that depend on the umask
 * pin it with a guard, since it belongs to the whole process and would otherwise leak into later
 * tests. Failing writes are checked by what they leave untouched, and links by both the link's own
 * path and the file it pointed to.
 */
#include "base/foundation/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace foundation;

namespace {

// Returns 0 when stat fails, so a missing file never matches the nonzero modes expected here. stat
// follows links, so for a link this is the mode of its target.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The mask drops the file type bits and keeps the permission, setuid, setgid and sticky bits:
    // 0100640 becomes 0640.
    return st.st_mode & 07777;
}

void writePlain(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // An explicit chmod is needed because the umask filters the mode a new file is created with:
    // 0666 under 022 would come out as 0644. A failed ASSERT here returns from this helper only,
    // not from the calling test.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Sets the process umask for one test and puts the old one back.
struct UmaskGuard {
    // umask returns the mask it replaces, so this one call both sets the new mask and saves the
    // old one.
    explicit UmaskGuard(mode_t mask) : old(::umask(mask)) {}
    ~UmaskGuard() { ::umask(old); }
    mode_t old;
};

struct AtomicFileTest : ::testing::Test {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList entries() const
    {
        // Hidden entries are included so that a leftover with a leading dot is seen too. Sorting
        // by name lets tests compare with a fixed list.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

struct ModeCase {
    const char* name;
    int existingMode; // -1: no file before
    bool secret;
    mode_t umask;
    mode_t expected;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class AtomicFileModeTest : public AtomicFileTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AtomicFileModeTest, WritesContentWithTheExpectedMode)
{
    const ModeCase& c = GetParam();
    const QString file = path("target.json");
    // The old content is longer on purpose: overwriting in place without truncating would leave
    // its tail after "new".
    if (c.existingMode >= 0)
        writePlain(file, "old content that is longer than the new", mode_t(c.existingMode));

    // Set after the old file is prepared, so it covers just the write under test. The destructor
    // restores the mask even when an ASSERT returns early.
    UmaskGuard guard(c.umask);
    ASSERT_TRUE(writeFileAtomically(file, "new", c.secret));

    EXPECT_EQ(readFile(file), QByteArray("new"));
    EXPECT_EQ(modeOf(file), c.expected) << std::oct << modeOf(file);
    EXPECT_EQ(entries(), QStringList{"target.json"}) << "no temporary file is left behind";
}

// The two 0666 cases differ only in the secret flag: without it the wide mode is kept, with it the
// file is narrowed to 0600.
INSTANTIATE_TEST_SUITE_P(Modes, AtomicFileModeTest,
                         ::testing::Values(ModeCase{"NewPlain", -1, false, 022, 0600},
                                           ModeCase{"NewPlainOpenUmask", -1, false, 0, 0600},
                                           ModeCase{"NewSecret", -1, true, 022, 0600},
                                           ModeCase{"NewSecretOpenUmask", -1, true, 0, 0600},
                                           ModeCase{"ExistingPlainKeepsMode", 0640, false, 022, 0640},
                                           ModeCase{"ExistingWidePlainKeepsMode", 0666, false, 0, 0666},
                                           ModeCase{"ExistingSecretStays", 0600, true, 0, 0600},
                                           ModeCase{"ExistingWideBecomesSecret", 0666, true, 0, 0600}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AtomicFileTest, CreatesMissingParentFoldersPrivate)
{
    const QString file = path("a/b/c/leaf.txt");
    // With a umask of 0 nothing is filtered out, so the 0700 below has to come from the mode the
    // writer itself asks for.
    UmaskGuard guard(0);
    ASSERT_TRUE(writeFileAtomically(file, "deep"));
    EXPECT_EQ(readFile(file), QByteArray("deep"));
    for (const char* folder : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(modeOf(path(folder)), 0700u) << folder;
    // A folder that was there keeps its mode.
    EXPECT_EQ(::chmod(QFile::encodeName(path("a")).constData(), 0755), 0);
    ASSERT_TRUE(writeFileAtomically(path("a/other.txt"), "x"));
    EXPECT_EQ(modeOf(path("a")), 0755u);
}

TEST_F(AtomicFileTest, ReplacesTheWholeContent)
{
    const QString file = path("f.bin");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    const QByteArray binary("\0\x01\xff\n\r", 5);
    ASSERT_TRUE(writeFileAtomically(file, QByteArray(10'000, 'x')));
    ASSERT_TRUE(writeFileAtomically(file, binary));
    EXPECT_EQ(readFile(file), binary);
    ASSERT_TRUE(writeFileAtomically(file, QByteArray()));
    EXPECT_EQ(readFile(file), QByteArray(""));
}

TEST_F(AtomicFileTest, FailedWritesLeaveWhatWasThere)
{
    // A parent that is a file: nothing can be created beneath it.
    const QString blocker = path("blocker");
    writePlain(blocker, "keep me", 0644);
    EXPECT_FALSE(writeFileAtomically(blocker + "/child.json", "x"));
    EXPECT_FALSE(writeFileAtomically(blocker + "/deeper/child.json", "x", true));
    EXPECT_EQ(readFile(blocker), QByteArray("keep me"));

    // A target that is a folder is not replaced.
    const QString folder = path("folder");
    // The subfolder makes the target a folder with content, which must survive both attempts.
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    const mode_t folderMode = modeOf(folder);
    EXPECT_FALSE(writeFileAtomically(folder, "x"));
    EXPECT_FALSE(writeFileAtomically(folder, "x", true));
    EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    EXPECT_EQ(modeOf(folder), folderMode);

    EXPECT_EQ(entries(), (QStringList{"blocker", "folder"})) << "no temporary file is left behind";
}

TEST_F(AtomicFileTest, ReplacesALinkInsteadOfWritingThroughIt)
{
    for (const bool secret : {false, true}) {
        SCOPED_TRACE(secret ? "secret" : "plain");
        // A separate folder keeps the link's target out of the listing and away from the path
        // being written.
        QTemporaryDir outside;
        const QString target = outside.filePath("theirs.txt");
        writePlain(target, "not ours", 0644);
        const QString file = path(secret ? "secret.json" : "plain.json");
        ASSERT_TRUE(QFile::link(target, file));

        ASSERT_TRUE(writeFileAtomically(file, "ours", secret));
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_EQ(readFile(file), QByteArray("ours"));
        // 0600 rather than 0644 shows that the target's mode is not taken over as an existing
        // file's would be.
        EXPECT_EQ(modeOf(file), 0600u) << std::oct << modeOf(file);
        EXPECT_EQ(readFile(target), QByteArray("not ours"));
        EXPECT_EQ(modeOf(target), 0644u) << "the link's target keeps its mode";
    }
    // A dangling link is replaced too, and nothing appears where it pointed.
    const QString dangling = path("dangling.json");
    ASSERT_TRUE(QFile::link(path("nowhere/gone.json"), dangling));
    ASSERT_TRUE(writeFileAtomically(dangling, "here"));
    EXPECT_EQ(readFile(dangling), QByteArray("here"));
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

TEST_F(AtomicFileTest, ReadFileTellsMissingFromEmpty)
{
    EXPECT_EQ(readFile(path("missing")), std::nullopt);
    // A folder cannot be read as a file and gives the same answer as a missing path.
    EXPECT_EQ(readFile(dir.path()), std::nullopt);
    writePlain(path("empty"), QByteArray(), 0644);
    const auto empty = readFile(path("empty"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

} // namespace
