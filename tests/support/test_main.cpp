// The one main() of every test executable: an application object for code that needs the
// event loop, and a throwaway home so no test reads or writes the user's own files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#if defined(QT_WIDGETS_LIB)
// Executables that build widgets (menus, windows) need the widgets application.
#include <QApplication>
using TestApplication = QApplication;
#elif defined(QT_GUI_LIB)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
// Executables built without QtGui (the engine's) get a plain core application.
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zephle-test-home-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot create a temporary home: %s\n", qPrintable(home.errorString()));
        return 2;
    }
    const QString root = home.path();
    const struct {
        const char* name;
        const char* folder;
    } variables[] = {
        {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"}, {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_CACHE_HOME", "/.cache"},   {"XDG_RUNTIME_DIR", "/runtime"},
    };
    qputenv("HOME", QFile::encodeName(root));
    for (const auto& v : variables) {
        const QString path = root + QLatin1String(v.folder);
        QDir().mkpath(path);
        qputenv(v.name, QFile::encodeName(path));
    }
    // Qt refuses a runtime folder that others can enter.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // gtest takes its flags out first; Qt then sees only its own.
    ::testing::InitGoogleMock(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
