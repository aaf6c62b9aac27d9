// Archive paging: the newest page of an archive through our log tool, with a dense predicate
// (the first short spans fill the page) and a sparse one (every span up to the unbounded run),
// over archives of 250,000 and 1,000,000 entries. Peak resident memory of this process and of
// the tool should not grow with the archive: the page holds at most its limit.
#include "session/Scheduler.h"
#include "sources/LogShowArchiveReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <map>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One entry every 100 ms; one in 100,000 has the message "rare", the rest mostly mention a
// connection.
QString archiveOf(qint64 entries)
{
    static std::map<qint64, QString> made;
    if (auto found = made.find(entries); found != made.end())
        return found->second;
    const QString path = folder().filePath(QString("a%1.logarchive").arg(entries));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the archive");
    const qint64 start = 1772366400LL * 1000;
    QByteArray chunk;
    QString lastSecondText;
    qint64 lastSecond = -1;
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 ms = start + i * 100;
        if (ms / 1000 != lastSecond) {
            lastSecond = ms / 1000;
            lastSecondText = QDateTime::fromSecsSinceEpoch(lastSecond, QTimeZone::utc())
                                 .toString("yyyy-MM-dd HH:mm:ss");
        }
        const char *message = i % 100000 == 7 ? "rare" : (i % 10 ? "connection accepted" : "idle");
        chunk += R"({"timestamp":")" + lastSecondText.toLatin1() + '.' +
                 QByteArray::number((ms % 1000) * 1000).rightJustified(6, '0') +
                 R"(Z","messageType":"Default","eventMessage":")" + message +
                 R"(","processImagePath":"/usr/sbin/sshd","subsystem":"ssh","category":"net",)"
                 R"("traceID":")" + QByteArray::number(i, 16).rightJustified(16, '0') +
                 R"(","machTimestamp":1})" + '\n';
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    made.emplace(entries, path);
    return path;
}

qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_EndPage(benchmark::State &state)
{
    const qint64 entries = state.range(0);
    const bool sparse = state.range(1) != 0;
    const QString archive = archiveOf(entries);
    qputenv("QUILLMERE_LOG_TOOL", QUILLMERE_BINARY_DIR "/bin/quillmere-log");
    TimerScheduler scheduler;
    LogShowArchiveReader reader(scheduler);
    QObject context;
    const LogArchiveQuery query{sparse ? "eventMessage == \"rare\"" : "eventMessage CONTAINS \"connection\"",
                                LogStreamLevel::Default, LogArchiveAnchor::end(), 1000};
    qint64 pageSize = 0;
    qint64 peak = 0;
    for (auto _ : state) {
        resetPeakResident();
        const qint64 before = peakResidentKiB();
        std::optional<LogArchivePageResult> result;
        QElapsedTimer wall;
        wall.start();
        reader.readEvents(archive, query, &context, [&](const LogArchivePageResult &r) { result = r; });
        while (!result)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        if (!result->has_value()) {
            state.SkipWithError("the page failed");
            break;
        }
        pageSize = (*result)->size();
        peak = std::max(peak, peakResidentKiB() - before);
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    state.counters["page_entries"] = double(pageSize);
    state.counters["own_peak_growth_KiB"] = double(peak);
    state.counters["tool_peak_rss_KiB"] = double(children.ru_maxrss);
}
BENCHMARK(BM_EndPage)
    ->ArgsProduct({{250000, 1000000}, {0, 1}})
    ->ArgNames({"entries", "sparse"})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
