/*
 * Measures the memory and CPU time of a benchmark and of the log tool it runs, and supplies the
 * input that benchmarks read. Archives are written once through cachedArchive, cachedFixture and
 * writeLines, then reused by later runs. For live input, a FirehoseStreamer thread turns running
 * numbers into lines and hands them to a sink, whose stream reaches a WindowViewModel through
 * StreamingServices while runEventLoop lets the main thread receive them. runBenchmarks sets the
 * cache folder in the environment before anything runs, so the tools started later keep their
 * indexes where forgetArchiveIndexes deletes them.
 */
#include "BenchSupport.h"

#include "sources/LogLineStream.h"
#include "sources/ToolPaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

namespace BenchSupport {

namespace {

// A "Name:   123 kB" line of /proc/self/status.
qint64 statusKiB(const QByteArray &name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon must follow the name directly, so a longer name with the same beginning does
        // not match. "VmRSS:   5120 kB" is cut after the colon, trimmed and split at the space,
        // giving 5120. An unreadable file or a missing name gives 0.
        if (line.startsWith(name) && line.size() > name.size() && line[name.size()] == ':')
            return line.mid(name.size() + 1).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

bool removePath(const QString &path)
{
    const QFileInfo info(path);
    // isDir follows links, so the second test keeps a link to a folder from having that folder's
    // contents deleted; the link itself is removed below. A path that does not exist counts as
    // success.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return !info.exists() || QFile::remove(path);
}

} // namespace

qint64 residentKiB()
{
    return statusKiB("VmRSS");
}

// VmHWM is the highest resident size since the process started or since the last
// resetPeakResident.
qint64 peakResidentKiB()
{
    return statusKiB("VmHWM");
}

// Writing 5 to clear_refs makes the kernel set the peak back to the present resident size. If the
// file cannot be opened, the old peak stays.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Puts the meter program in place of the log tool and tells it through the environment which
// program to run and where to record peaks. Processes started before this are not measured. Meters
// must not overlap, since the destructor clears variables that another one would still need.
ToolPeakMeter::ToolPeakMeter()
    : previousTool(qgetenv(ToolPaths::logToolVariable))
{
    qputenv(ToolPaths::logToolVariable, QUILLMERE_BINARY_DIR "/bench/quillmere-peak-meter");
    qputenv("QUILLMERE_PEAK_PROGRAM", QUILLMERE_BINARY_DIR "/bin/quillmere-log");
    qputenv("QUILLMERE_PEAK_FILE", QFile::encodeName(folder.filePath(QStringLiteral("peaks"))));
}

ToolPeakMeter::~ToolPeakMeter()
{
    // An empty saved value is treated as not set, so the variable is removed rather than left
    // empty.
    if (previousTool.isEmpty())
        qunsetenv(ToolPaths::logToolVariable);
    else
        qputenv(ToolPaths::logToolVariable, previousTool);
    qunsetenv("QUILLMERE_PEAK_PROGRAM");
    qunsetenv("QUILLMERE_PEAK_FILE");
}

// Reads the file afresh on each call, one number per line. Before the first recorded run there may
// be no file, which gives an empty list; the empty piece after the last newline is skipped.
QList<qint64> ToolPeakMeter::peaks() const
{
    QFile file(folder.filePath(QStringLiteral("peaks")));
    QList<qint64> result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            result.append(line.toLongLong());
    }
    return result;
}

qint64 ToolPeakMeter::peakKiB() const
{
    const QList<qint64> all = peaks();
    return all.isEmpty() ? 0 : *std::max_element(all.begin(), all.end());
}

qint64 ToolPeakMeter::runs() const
{
    return peaks().size();
}

// Counts the calling thread alone, so a measurement is the difference between two calls made on
// the same thread.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString cacheFolder()
{
    return QStringLiteral(QUILLMERE_BINARY_DIR "/bench/cache");
}

void forgetArchiveIndexes()
{
    QDir(cacheFolder() + QStringLiteral("/quillmere/archive-index")).removeRecursively();
}

// FALSEPREDICATE matches no entry, so the tool goes through the archive without output to print.
// There is no time limit, as a large archive may take long. A tool that fails to start, crashes or
// returns an error ends the benchmark, since later figures would rest on a missing index.
void indexArchive(const QString &path)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-log"),
        {QStringLiteral("show"), QStringLiteral("--archive"), path, QStringLiteral("--predicate"),
            QStringLiteral("FALSEPREDICATE")});
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0)
        qFatal("cannot index the archive %s", qPrintable(path));
}

int runBenchmarks(int &argc, char **argv)
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The name alone identifies a fixture: if the path exists, make is not called. Changed contents
// therefore need a new name or a deleted file.
std::optional<QString> cachedFixture(
    const QString &name, const std::function<bool(const QString &path)> &make)
{
    const QDir folder(QStringLiteral(QUILLMERE_BINARY_DIR "/bench/fixtures"));
    const QString path = folder.filePath(name);
    if (QFileInfo::exists(path))
        return path;
    if (!folder.mkpath(QStringLiteral(".")))
        return std::nullopt;
    // Another bench may be making the same fixture at the same time: each writes its own copy,
    // and the first to finish names it.
    const QString partial = folder.filePath(
        QStringLiteral(".%1.partial-%2").arg(name).arg(QCoreApplication::applicationPid()));
    // A crashed run with the same process ID may have left a partial copy behind.
    removePath(partial);
    if (!make(partial)) {
        removePath(partial);
        return std::nullopt;
    }
    // Both names are in the same folder, so this is a plain rename, and readers do not see a
    // half-written fixture under the final name. If it fails because another process got there
    // first, our copy is deleted and theirs is used.
    if (!QDir().rename(partial, path)) {
        removePath(partial);
        if (!QFileInfo::exists(path))
            return std::nullopt;
    }
    return path;
}

bool writeLines(const QString &path, qint64 count, const LineWriter &line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    for (qint64 i = 0; i < count; ++i) {
        // The writer must append to chunk, which still holds earlier lines, and must add the
        // newline itself. Chunks go out once they pass 1 MiB, to keep memory low and writes few.
        line(i, chunk);
        if (chunk.size() > (1 << 20)) {
            if (file.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    // The last chunk may be empty, which passes as 0 of 0 bytes. The flush brings out write errors
    // that buffering would hide until the file closes.
    return file.write(chunk) == chunk.size() && file.flush();
}

QString cachedArchive(const QString &name, qint64 count, const LineWriter &line)
{
    const auto path = cachedFixture(
        name, [&](const QString &partial) { return writeLines(partial, count, line); });
    if (!path)
        qFatal("cannot write the archive %s", qPrintable(name));
    return *path;
}

// Formatting a date is slow, so the text is kept until the second changes. 2,000,042 gives second
// 2 and remainder 42, padded to "1970-01-01 00:00:02.000042". No zone is added, and times are
// expected to be at or after the epoch.
QByteArray UtcTimestamps::text(qint64 microsSinceEpoch)
{
    const qint64 s = microsSinceEpoch / 1000000;
    if (s != second) {
        second = s;
        secondText = QDateTime::fromSecsSinceEpoch(s, QTimeZone::utc())
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         .toLatin1();
    }
    return secondText + '.' + QByteArray::number(microsSinceEpoch % 1000000).rightJustified(6, '0');
}

// Every field follows from n, so the same number gives the same line. With no messageType given,
// 13 becomes trace 14, level Error, subsystem com.apple.bluetooth, process 106 and the message
// "state changed #13". The arguments are inserted unescaped, and no newline is added.
QByteArray syntheticLogLine(quint64 n, const QByteArray &timestamp, const char *messageType)
{
    static const char *subsystems[]
        = {"com.apple.network", "com.apple.CFNetwork", "com.apple.wifi", "com.apple.bluetooth",
            "com.apple.defaults", "com.apple.launchservices", "com.apple.runningboard",
            "com.quillmere.fixture", "org.freedesktop.login", "com.example.service"};
    static const char *processes[] = {"/usr/bin/Finder", "/usr/sbin/bluetoothd",
        "/usr/libexec/runningboardd", "/usr/bin/example"};
    static const char *levels[] = {"Default", "Info", "Debug", "Error", "Fault"};
    static const char *messages[] = {"event delivered to client", "connection ready",
        "request finished in 12 ms", "state changed", "timer fired"};
    return QByteArray(R"({"traceID":)") + QByteArray::number(n % 997 + 1) + R"(,"machTimestamp":)"
        + QByteArray::number(n + 1000000) + R"(,"timestamp":")" + timestamp + R"(","messageType":")"
        + (messageType ? messageType : levels[n % 5]) + R"(","subsystem":")" + subsystems[n % 10]
        + R"(","category":"general","processImagePath":")" + processes[n % 4]
        + R"(","senderImagePath":"/usr/lib/libexample.dylib","processID":)"
        + QByteArray::number(100 + n % 7) + R"(,"threadID":)" + QByteArray::number(n % 31)
        + R"(,"eventMessage":")" + messages[n % 5] + R"( #)" + QByteArray::number(n) + R"("})";
}

QByteArray firehoseLine(quint64 n)
{
    const int second = int((n / 1000) % 60);
    return syntheticLogLine(n,
        "2026-12-18 10:00:" + QByteArray::number(second).rightJustified(2, '0') + ".123456+0000");
}

FirehoseStreamer::FirehoseStreamer(int rate, quint64 startAt)
    : rate(rate)
    , first(startAt)
    , writtenCount(startAt)
{
}

FirehoseStreamer::~FirehoseStreamer()
{
    stop();
}

std::unique_ptr<LogLineStream> FirehoseStreamer::hostStream(
    LogStreamLevel, const std::optional<QString> &)
{
    auto [stream, sink] = LogLineSink::create();
    // Set before the thread starts, or its loop could end at once. An earlier producer must have
    // been stopped first, because assigning to a std::thread that is still joinable terminates the
    // program.
    running = true;
    producer = std::thread([this, sink = sink] {
        const auto start = std::chrono::steady_clock::now();
        while (running) {
            const double elapsed
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The target comes from the total time elapsed, not from the number of sleeps, so a
            // late wake-up is made good by a larger batch. At 20,000 lines a second, a 2 ms pause
            // means about 40 lines.
            const quint64 due = first + quint64(elapsed * rate);
            LogLines lines;
            for (quint64 n = writtenCount; n < due; ++n)
                lines.append(firehoseLine(n));
            writtenCount = std::max<quint64>(writtenCount, due);
            if (!lines.isEmpty())
                sink->yield(std::move(lines));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        sink->finish();
    });
    // A structured binding is not moved implicitly on return, so the unique_ptr needs the explicit
    // move.
    return std::move(stream);
}

std::unique_ptr<LogLineStream> FirehoseStreamer::processStream(const QString &, const QStringList &)
{
    return nullptr;
}

// The thread uses this object's members, so it must have ended before they are destroyed. Joining
// waits for the current batch and pause, and a second call finds nothing to join.
void FirehoseStreamer::stop()
{
    running = false;
    if (producer.joinable())
        producer.join();
}

// The store, settings, environment and scheduler are passed as plain pointers, so this object and
// the scheduler must outlive the view model that receives them.
WindowViewModel::Services StreamingServices::services(
    std::shared_ptr<LogStreamProviding> streamer, Scheduler &scheduler)
{
    WindowViewModel::Services services;
    services.store = &store;
    services.logStreamer = std::move(streamer);
    services.scheduler = &scheduler;
    services.settings = &settings;
    services.environment = &environment;
    return services;
}

void runEventLoop(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// The arguments are lines per second and milliseconds: 5 s at each rate, about 100,000 and 500,000
// lines. With manual time, the benchmark has to call SetIterationTime itself.
void firehoseRuns(benchmark::internal::Benchmark *bench)
{
    bench->Args({20000, 5000})
        ->Args({100000, 5000})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace BenchSupport
