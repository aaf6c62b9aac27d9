#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#if QUILLMERE_TEST_APP >= 1
#include <QGuiApplication>
#endif
#if QUILLMERE_TEST_APP >= 2
#include <QApplication>
#endif

// Every test program gets a Qt application object on the main thread, so that event loops,
// queued calls and timers work as they do in the application.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Whatever a test or the tools it starts keep in the user's cache (archive indexes) goes to
    // a folder of this run, never to the real one.
    QTemporaryDir cache(QDir::tempPath() + QStringLiteral("/quillmere-test-cache-XXXXXX"));
    if (!cache.isValid())
        return 70;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
#if QUILLMERE_TEST_APP >= 1
    // Test discovery runs the program without the tests' environment; it needs no display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
#if QUILLMERE_TEST_APP >= 2
    QApplication app(argc, argv);
#elif QUILLMERE_TEST_APP >= 1
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
