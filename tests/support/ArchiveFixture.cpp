/*
 * Builds ndjson archive lines for tests and writes them to disk. The short archiveLine overload
 * fills an ArchiveEntry and hands it to the full one. traceText supplies both the traceID in a
 * line and the start of archiveEntryID, so the two agree.
 */
#include "support/ArchiveFixture.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

QByteArray traceText(qint64 trace)
{
    return QByteArray::number(trace, 16).rightJustified(16, '0');
}

QByteArray textField(const char *key, const QByteArray &value)
{
    return value.isEmpty() ? QByteArray() : ",\"" + QByteArray(key) + "\":\"" + value + '"';
}

} // namespace

QByteArray archiveLine(const ArchiveEntry &entry)
{
    // The count is taken as microseconds: 1000042 gives 1000 ms, so second 01, and the fraction
    // 000042.
    const qint64 micros = entry.time.time_since_epoch().count();
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(micros / 1000, QTimeZone::utc());
    return R"({"timestamp":")" + utc.toString("yyyy-MM-dd HH:mm:ss").toLatin1() + '.'
        + QByteArray::number(micros % 1000000).rightJustified(6, '0') + R"(Z","messageType":")"
        + entry.messageType + R"(","eventMessage":")" + entry.message + '"'
        + textField("processImagePath", entry.processImagePath)
        + textField("subsystem", entry.subsystem) + textField("category", entry.category)
        + R"(,"traceID":")" + traceText(entry.trace) + R"(","machTimestamp":1})" + '\n';
}

QByteArray archiveLine(LogArchiveTime time, qint64 trace, const QByteArray &message)
{
    ArchiveEntry entry;
    entry.time = time;
    entry.trace = trace;
    entry.message = message;
    return archiveLine(entry);
}

QString archiveEntryID(qint64 trace)
{
    // The suffix repeats the machTimestamp of 1 that archiveLine writes.
    return QString::fromLatin1(traceText(trace)) + QStringLiteral("-1");
}

void writeArchiveFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A failed ASSERT returns from this function only; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size()) << path.toStdString();
}
