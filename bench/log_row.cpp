// The log row's costs, offscreen:
//   Measure/<preset>/<width>  rows measured per second (items_per_second), messages of 80 to 300
//                             characters, as a list measures the rows coming into view
//   PaintViewport/<dpr>       one 1,000-pixel-high viewport of rows laid out and painted
//   RemeasureAfterWidthChange 10,000 rows of a lane measured again after its width changed
//   CachedRowBytes            heap bytes the list keeps per row (its entry pointer and height),
//                             and per row shown (with the cell made for it), beyond the entry's
//                             texts it shares with the session
#include "BenchSupport.h"
#include "views/grid/LogRow.h"
#include "views/grid/RowStore.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

// The bundled fonts are registered before the style is made, so that they are there for any font
// it looks up.
LogRowStylePtr styleFor(LogCellTypographyPreset preset)
{
    LogCellTypography::registerBundledFonts();
    LogRowStyleSettings settings;
    settings.preset = preset;
    return std::make_shared<const LogRowStyle>(settings, 1);
}

// Messages of 80 to 300 characters, words of 2 to 11 letters, a path now and then.
QList<LogCellRow> sampleRows(int count)
{
    QList<LogCellRow> rows;
    rows.reserve(count);
    // A fixed seed gives the same texts on every call, so runs can be compared and Measure and
    // PaintViewport share their first 200 rows.
    quint32 seed = 12345;
    const auto next = [&seed] {
        // The unsigned product wraps at 32 bits, as the generator needs. Its lowest bits repeat
        // after a few steps, so they are shifted out before callers take remainders.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    static const char *const types[] = {"Default", "Info", "Debug", "Error", "Fault"};
    for (int i = 0; i < count; ++i) {
        // The remainder is 0 to 220, which gives 80 to 300 characters.
        const int length = 80 + int(next() % 221);
        QString message;
        while (message.size() < length) {
            if (next() % 9 == 0)
                message += QStringLiteral("/usr/lib/systemd/systemd-resolved ");
            const int word = 2 + int(next() % 10);
            for (int c = 0; c < word; ++c)
                message += QChar(u'a' + char16_t(next() % 26));
            message += u' ';
        }
        // The loop adds whole words and runs past the length, so the text is cut back to it,
        // perhaps in the middle of a word or path.
        message.truncate(length);
        // The id is the row's index and so unique, while the time repeats every 60 rows: row 75
        // shows 10:00:15.123. Braces evaluate left to right, which keeps the order of the two
        // draws, and so the texts, fixed.
        rows.append({QString::number(i), QString::fromLatin1(types[next() % 5]), message,
            QStringLiteral("10:00:%1.123").arg(i % 60, 2, 10, QChar(u'0')),
            QStringLiteral("resolved.c:%1").arg(next() % 2000)});
    }
    return rows;
}

// The same rows as the session's entries.
RowStore::Entries sampleEntries(int count)
{
    RowStore::Entries entries;
    for (const LogCellRow &row : sampleRows(count)) {
        LogEvent entry;
        entry.id = row.id;
        entry.messageType = row.messageType;
        entry.eventMessage = row.eventMessage;
        // The size before the append is this entry's index, so entries are one second apart in
        // rising order. Time and source line are made anew here, not read from the row's texts.
        entry.timestamp = LogTimePoint(std::chrono::seconds(1'800'000'000 + entries.size()));
        LogEventSource source;
        source.line = entries.size() % 2000 + 1;
        source.file = QStringLiteral("resolved.c");
        entry.source = source;
        entries.append(std::make_shared<const LogEvent>(std::move(entry)));
    }
    return entries;
}

// The first argument is an index into the presets, the second the row width. The 2,000 rows are
// made before the loop, so only measuring is timed, over many text lengths.
void Measure(benchmark::State &state)
{
    const auto preset = allLogCellTypographyPresets[std::size_t(state.range(0))];
    const double width = double(state.range(1));
    const LogRowStylePtr style = styleFor(preset);
    const QList<LogCellRow> rows = sampleRows(2000);
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogRow::height(rows.at(i), TimestampFormat::Time, width, *style));
        i = (i + 1) % rows.size();
    }
    // One row is measured per iteration, so items per second are rows per second.
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(rawValue(preset).toStdString());
}

void PaintViewport(benchmark::State &state)
{
    const qreal ratio = qreal(state.range(0));
    const LogRowStylePtr style = styleFor(LogCellTypographyPreset::SystemMonospaced);
    const QList<LogCellRow> rows = sampleRows(200);
    const double width = 336;
    // At a ratio of 2 the image has 672 by 2,000 pixels. The device pixel ratio lets the painter
    // go on in units of 336 by 1,000, so the loop is the same for both ratios.
    QImage image(int(width * ratio), int(1000 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    int painted = 0;
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        double y = 0;
        painted = 0;
        // The last row painted may reach below the viewport. The 200 rows fill it as long as they
        // average at least 5 units in height.
        for (qsizetype i = 0; y < 1000 && i < rows.size(); ++i) {
            const LogRowGeometry geometry
                = LogRow::measure(rows.at(i), TimestampFormat::Time, width, *style);
            LogRow::paint(painter, QPointF(0, y), rows.at(i), geometry, *style);
            y += geometry.height;
            ++painted;
        }
    }
    state.counters["rows"] = painted;
}

void RemeasureAfterWidthChange(benchmark::State &state)
{
    const LogRowStylePtr style = styleFor(LogCellTypographyPreset::SystemMonospaced);
    const RowStore::Entries entries = sampleEntries(10000);
    RowStore store;
    store.update(entries, {.appended = entries.size()}, [](const LogEvent &) { return 30.0; });
    double width = 336;
    quint64 layout = 1;
    for (auto _ : state) {
        // The width alternates between 337 and 336, so no pass measures at the width of the pass
        // before it.
        width = width == 336 ? 337 : 336;
        // A new number for each pass marks its heights as belonging to a layout not used before.
        ++layout;
        for (qsizetype i = 0; i < store.size(); ++i) {
            store.setMeasured(
                i, LogRow::height(store.cell(i), TimestampFormat::Time, width, *style), layout);
        }
        benchmark::DoNotOptimize(store.heights().total());
    }
    state.counters["rows"] = double(store.size());
}

void CachedRowBytes(benchmark::State &state)
{
    // The entries exist before the first heap reading, so their texts stay out of the difference.
    const RowStore::Entries entries = sampleEntries(10000);
    double held = 0;
    double shown = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        {
            // The store lives in an inner block and is freed before the next iteration takes its
            // starting reading.
            RowStore store;
            store.update(
                entries, {.appended = entries.size()}, [](const LogEvent &) { return 30.0; });
            const std::size_t rowsOnly = mallinfo2().uordblks;
            // Asking for a row's cell makes it, so the second reading holds the cells on top of
            // the rows.
            for (qsizetype i = 0; i < store.size(); ++i)
                benchmark::DoNotOptimize(store.cell(i));
            const std::size_t withCells = mallinfo2().uordblks;
            // Both figures are taken from the same start, so the second includes the first. A
            // growth of 1,600,000 bytes over 10,000 entries would be 160 bytes per row.
            held = double(rowsOnly - before) / double(entries.size());
            shown = double(withCells - before) / double(entries.size());
            benchmark::DoNotOptimize(store.size());
        }
    }
    state.counters["bytesPerRow"] = held;
    state.counters["bytesPerShownRow"] = shown;
}

// Pairs each preset index with both widths, so a new preset is measured without a change here.
void measureArguments(benchmark::internal::Benchmark *bench)
{
    for (std::size_t preset = 0; preset < allLogCellTypographyPresets.size(); ++preset)
        for (const int width : {336, 600})
            bench->Args({int64_t(preset), width});
}

BENCHMARK(Measure)->Apply(measureArguments);
BENCHMARK(PaintViewport)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(RemeasureAfterWidthChange)->Unit(benchmark::kMillisecond);
// The result is a byte count and not a time, so a few iterations are enough.
BENCHMARK(CachedRowBytes)->Iterations(3);

} // namespace

// Fonts and text painting need a QGuiApplication; no widget is made here, so QApplication is not
// needed.
int main(int argc, char **argv)
{
    return BenchSupport::runWithApplication<QGuiApplication>(argc, argv);
}
