#pragma once

#include <QObject>
#include <functional>

// The one thread on which live stream children and their pipes are served, so that a busy main
// thread never stalls a pipe. It starts on first use and lives until the application object is
// destroyed; then every object made on it is destroyed there (a QProcess kills its child) and
// the thread ends. The application object must exist.
namespace StreamIOThread {

// Runs `call` on the I/O thread (queued). Objects that it makes as children of `root` are
// destroyed at shutdown at the latest.
void post(std::function<void(QObject *root)> call);

} // namespace StreamIOThread
