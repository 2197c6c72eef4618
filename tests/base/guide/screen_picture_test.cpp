// The screen picture: the display around the window at its bounded width, our windows left out,
// and the fallback's private file, which is 0600 in a 0700 folder and gone on every road.
#include "base/guide/screen_picture.h"
#include "guide_scenes.h"
#include "platform/capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace guidetest;
using platform::AxRect;

namespace {

// The simulated desktop's own capture, with a display capture that may be made to fail, noting
// what the fallback's file looked like when the capture was asked to fill it.
class ObservedCapture final : public platform::Capture {
public:
    // Keeps a reference, so the real capture must outlive this object.
    explicit ObservedCapture(platform::Capture& real) : real_(real) {}
    // Notes the modes before passing the call on, so they show the file and folder as the caller
    // prepared them, not as the capture left them.
    void rect(const AxRect& area, const QString& path, std::function<void(int)> done) override
    {
        rects << area;
        paths << path;
        // The word struct is needed because the function stat hides the type of the same name.
        struct stat file {
        }, folder{};
        // The mask drops the file type bits and leaves the permissions. A value of -1 means that
        // the path did not exist yet, so 0600 also proves that the file was made before the
        // capture was asked to fill it.
        fileMode = ::stat(QFile::encodeName(path).constData(), &file) == 0 ? int(file.st_mode & 0777) : -1;
        folderMode = ::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) == 0
                         ? int(folder.st_mode & 0777)
                         : -1;
        real_.rect(area, path, std::move(done));
    }
    void window(quint64 number, const QString& path, std::function<void(int)> done) override
    {
        real_.window(number, path, std::move(done));
    }
    // The request is noted before the forced failure, so failed attempts are listed too. On that
    // road the answer comes within the call itself, before display returns.
    void display(const AxRect& area, int maxWidth, bool excludeOwn,
                 std::function<void(std::optional<QByteArray>)> done) override
    {
        displays << area;
        excluded = excludeOwn;
        if (failDisplay) {
            done(std::nullopt);
            return;
        }
        real_.display(area, maxWidth, excludeOwn, std::move(done));
    }
    QImage now(const AxRect& area) override { return real_.now(area); }

    bool failDisplay = false;
    bool excluded = false;
    QList<AxRect> rects, displays;
    QStringList paths;
    int fileMode = -1, folderMode = -1;

private:
    platform::Capture& real_;
};

// The order of the members matters: capture is built from the desktop of scene, and folder from
// the path of dir, so both sources must be declared first.
struct PictureRig {
    Scene scene;
    QTemporaryDir dir;
    QString folder = dir.filePath("private");
    ObservedCapture capture{scene.desktop->capture()};
    QStringList log;

    explicit PictureRig(QJsonObject more = {}) : scene({QJsonObject{{"template", "claude"}, {"front", true}}}, more) {}

    // The two levels of optional tell two outcomes apart: an empty outer one means that no answer
    // came, an empty inner one that the answer held no picture.
    std::optional<std::optional<QByteArray>> snap(const AxRect& area, QList<AxRect> displays, bool privateFolder = true)
    {
        Guide::PictureDeps d;
        d.capture = &capture;
        d.displays = std::move(displays);
        d.log = [this](const QString& line) { log << line; };
        d.folder = [this, privateFolder]() -> std::optional<QString> {
            if (!privateFolder)
                return std::nullopt;
            QDir().mkpath(folder);
            // mkpath leaves the mode to the process's umask, so the owner-only mode is set
            // explicitly.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            return folder;
        };
        std::optional<std::optional<QByteArray>> got;
        int answers = 0;
        Guide::snap(d, area, Guide::pictureWidth, [&](std::optional<QByteArray> png) {
            got = std::move(png);
            // Counted because a second answer would otherwise just overwrite the first unseen.
            ++answers;
        });
        // Both the Qt event queue and the simulation need turns before an answer can come. The
        // limit of 50 rounds turns a missing answer into an empty result instead of an endless
        // wait.
        for (int i = 0; i < 50 && !got; ++i) {
            QCoreApplication::processEvents();
            scene.sim->advance(0);
        }
        // A few more turns after the answer give a wrong second one the chance to arrive and be
        // counted.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_LE(answers, 1);
        return got;
    }
    // A folder that was never made lists nothing as well, so an empty result only says that no
    // such file remains.
    QStringList leftOver() const { return QDir(folder).entryList({"zephle-guide-*"}, QDir::Files); }
};

} // namespace

TEST(GuidePicture, TheDisplayHoldingTheWindowIsPicturedWithoutOurWindowsAtItsBoundedWidth)
{
    PictureRig rig;
    ASSERT_TRUE(rig.scene.sim);
    const QList<AxRect> displays{{0, 0, 1440, 900}, {1440, 0, 600, 400}};
    const auto first = rig.snap({100, 100, 800, 600}, displays);
    ASSERT_TRUE(first && *first);
    QImage image;
    ASSERT_TRUE(image.loadFromData(**first, "PNG"));
    // 1440 by 900 points scaled to a width of 1280 is a factor of 8/9, which gives a height of
    // 800.
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_EQ(rig.capture.displays.last(), displays[0]);
    EXPECT_TRUE(rig.capture.excluded);

    // A display 600 points wide is pictured at twice its points, not at 1280.
    const auto second = rig.snap({1500, 50, 300, 200}, displays);
    ASSERT_TRUE(second && *second);
    ASSERT_TRUE(image.loadFromData(**second, "PNG"));
    EXPECT_EQ(image.size(), QSize(1200, 800));
    EXPECT_EQ(rig.capture.displays.last(), displays[1]);
    EXPECT_TRUE(rig.capture.rects.isEmpty()) << "no fallback was needed";
    EXPECT_TRUE(rig.log.isEmpty());
}

TEST(GuidePicture, AFailedDisplayCaptureFallsBackToAPrivateFileThatIsRemoved)
{
    PictureRig rig;
    ASSERT_TRUE(rig.scene.sim);
    rig.capture.failDisplay = true;
    // The fractions are deliberate input: the rectangle must reach the fallback unrounded, as the
    // exact comparison below requires.
    const AxRect area{0.5, 0, 1439.5, 900};
    const auto got = rig.snap(area, {{0, 0, 1440, 900}});
    ASSERT_TRUE(got && *got);
    QImage image;
    ASSERT_TRUE(image.loadFromData(**got, "PNG"));
    EXPECT_FALSE(image.isNull());
    ASSERT_EQ(rig.capture.rects, QList<AxRect>{area});
    EXPECT_TRUE(QFileInfo(rig.capture.paths.first()).fileName().startsWith("zephle-guide-"));
    EXPECT_TRUE(rig.capture.paths.first().endsWith(".png"));
    EXPECT_EQ(rig.capture.fileMode, 0600);
    EXPECT_EQ(rig.capture.folderMode, 0700);
    EXPECT_EQ(rig.leftOver(), QStringList());
    EXPECT_EQ(rig.log,
              QStringList({"guide: the display capture failed (no picture); capturing the rectangle instead"}));
}

TEST(GuidePicture, WithoutScreenRecordingNoPictureComesAndNoFileIsLeft)
{
    // The display capture is not forced to fail here; the denied permission does it, and the one
    // recorded rectangle shows that the fallback was tried as well.
    PictureRig rig({{"permissions", QJsonObject{{"accessibility", true}, {"screen", false}}}});
    ASSERT_TRUE(rig.scene.sim);
    const auto got = rig.snap({100, 100, 800, 600}, {{0, 0, 1440, 900}});
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
    EXPECT_EQ(rig.capture.rects.size(), 1);
    EXPECT_EQ(rig.leftOver(), QStringList());

    // Nowhere private to put the file: no capture is asked for at all.
    const auto none = rig.snap({100, 100, 800, 600}, {}, false);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    // The count is carried over from the first picture of this rig, so it must still be 1.
    EXPECT_EQ(rig.capture.rects.size(), 1);
    EXPECT_TRUE(rig.log.contains("guide: no private folder for the screen picture"));
}
