#include "app/LaunchFailureNotice.h"
#include "app/QuillmereAppDelegate.h"
#include "app/QuillmereApplication.h"
#include "shell/SingleInstanceGuard.h"
#include "shell/TerminationSignals.h"
#include "storage/WindowStateStore.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ApplicationSetup::configure(app);

    // Caught from the start: a signal that arrives while launching still ends the application
    // through its quit path once the event loop runs.
    const auto signalForwarder = TerminationSignals::install(&app);
    if (!signalForwarder)
        std::fprintf(stderr, "quillmere: %s\n", qPrintable(signalForwarder.error().message));

    // One running instance per store: a second launch hands over and ends here, and so does a
    // launch that cannot use the store, once it has said why.
    SingleInstanceGuard guard(
        SingleInstanceGuard::lockFilePathForStore(WindowStateStore::shared().folderPath()));
    if (const auto status = claimStoreOrExit(guard, LaunchFailureNotice::forThisProcess()))
        return *status;

    QuillmereApplication quillmere({});
    quillmere.followSingleInstance(guard);
    if (signalForwarder)
        quillmere.followTerminationSignals(**signalForwarder);
    quillmere.launchWhenEventLoopRuns();
    return app.exec();
}
