// Live stream throughput: lines written by a child reach a consumer on the main thread.
//   BM_StreamLines: 1,000,000 ndjson lines from the child; lines/s and the main thread's share
//     of one CPU, counting only, and parsing every line into an entry as a window does.
//   BM_StalledConsumer: the child writes a firehose of 100,000 lines/s for 10 s while the main
//     thread is blocked; the growth of resident memory, and how long the backlog takes to drain.
#include "BenchSupport.h"
#include "base/Scheduler.h"
#include "model/LogEvent.h"
#include "sources/LogStreamProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

const QString fakeChild = QStringLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-fake-child");

const QByteArray line = R"({"timestamp":"2026-03-01 12:00:00.123456+0000","messageType":"Default",)"
                        R"("eventMessage":"Accepted connection from 10.0.0.7 port 51234 on wlan0",)"
                        R"("processImagePath":"/usr/sbin/sshd","senderImagePath":"/usr/sbin/sshd",)"
                        R"("subsystem":"ssh.service","category":"sshd","processID":4242,)"
                        R"("threadID":4242,"traceID":"00000000deadbeef","machTimestamp":12345})";

QByteArray escaped(const QByteArray &bytes)
{
    QByteArray result;
    for (const char c : bytes)
        result += c == '\\' ? QByteArray("\\\\") : QByteArray(1, c);
    return result;
}

struct Run {
    qint64 lines = 0;
    bool finished = false;
};

void BM_StreamLines(benchmark::State &state)
{
    const bool parse = state.range(0) != 0;
    constexpr qint64 total = 1000000;
    qputenv("QUILLMERE_FAKE_CHILD_SCRIPT",
        "repeat " + QByteArray::number(total) + ' ' + escaped(line) + "\\n\n");
    TimerScheduler scheduler;
    for (auto _ : state) {
        LogStreamProcess process(scheduler);
        auto [stream, sink] = LogLineSink::create();
        Run run;
        qint64 parsed = 0;
        QObject::connect(stream.get(), &LogLineStream::linesReceived, [&](const LogLines &lines) {
            run.lines += lines.size();
            if (parse) {
                for (const QByteArray &l : lines)
                    parsed += LogEvent::fromNdjsonLine(l).has_value();
            }
        });
        QObject::connect(stream.get(), &LogLineStream::finished, [&] { run.finished = true; });
        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = BenchSupport::threadCpuSeconds();
        process.start(sink, fakeChild, {});
        while (!run.finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpu = BenchSupport::threadCpuSeconds() - cpuBefore;
        if (run.lines != total || (parse && parsed != total))
            state.SkipWithError("lines were lost");
        state.SetIterationTime(seconds);
        state.counters["lines_per_s"] = double(run.lines) / seconds;
        state.counters["main_cpu_share"] = cpu / seconds;
    }
    state.SetItemsProcessed(state.iterations() * total);
}
BENCHMARK(BM_StreamLines)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("parse")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_StalledConsumer(benchmark::State &state)
{
    // 100 blocks of 10,000 lines, one every 100 ms: 100,000 lines/s for 10 s.
    QByteArray script;
    for (int i = 0; i < 100; ++i)
        script += "repeat 10000 " + escaped(line) + "\\n\npause 100\n";
    qputenv("QUILLMERE_FAKE_CHILD_SCRIPT", script);
    TimerScheduler scheduler;
    for (auto _ : state) {
        LogStreamProcess process(scheduler);
        auto [stream, sink] = LogLineSink::create();
        Run run;
        qint64 backlog = -1;
        QObject::connect(stream.get(), &LogLineStream::linesReceived, [&](const LogLines &lines) {
            if (backlog < 0)
                backlog = lines.size();
            run.lines += lines.size();
        });
        QObject::connect(stream.get(), &LogLineStream::finished, [&] { run.finished = true; });
        const double before = double(BenchSupport::residentKiB()) / 1024.0;
        process.start(sink, fakeChild, {});
        // The main thread is busy elsewhere while the child writes.
        QThread::sleep(11);
        const double stalled = double(BenchSupport::residentKiB()) / 1024.0;
        QElapsedTimer drain;
        drain.start();
        while (!run.finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(double(drain.nsecsElapsed()) / 1e9);
        state.counters["lines"] = double(run.lines);
        // Lines queued while the main thread was blocked, delivered as one batch.
        state.counters["backlog_lines"] = double(backlog);
        state.counters["rss_growth_MiB"] = stalled - before;
        state.counters["bytes_per_line"] = (stalled - before) * 1024 * 1024 / double(run.lines);
        state.counters["drain_ms"] = double(drain.nsecsElapsed()) / 1e6;
    }
}
BENCHMARK(BM_StalledConsumer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication(argc, argv);
}
