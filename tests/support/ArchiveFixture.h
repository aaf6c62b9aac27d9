#pragma once

#include "model/LogArchive.h"

#include <QByteArray>
#include <QString>

// Entries of an ndjson log archive as our log tool reads them, for tests that run the tool over
// archives they write.
struct ArchiveEntry {
    LogArchiveTime time;
    // Written as 16 hex digits with mach timestamp 1, so ID order is trace order.
    qint64 trace = 0;
    QByteArray message = "m";
    QByteArray messageType = "Default";
    // Each left out of the line when empty.
    QByteArray processImagePath;
    QByteArray subsystem;
    QByteArray category;
};

// One line of the archive, with its line break; the timestamp is UTC with a "Z".
QByteArray archiveLine(const ArchiveEntry &entry);
// A Default entry with only a message.
QByteArray archiveLine(LogArchiveTime time, qint64 trace, const QByteArray &message = "m");

// The ID a parsed entry of `archiveLine` carries.
QString archiveEntryID(qint64 trace);

// Writes `content` as the whole file; fails the current test when it cannot.
void writeArchiveFile(const QString &path, const QByteArray &content);
