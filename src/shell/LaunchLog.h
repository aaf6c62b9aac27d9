#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcApp)

// The application's own lines in the system journal, under the application's subsystem and the
// category "app", so that the viewer finds them like any other process's entries.
namespace LaunchLog {

inline constexpr const char subsystem[] = "co.brindlework.quillmere";
inline constexpr const char category[] = "app";
inline const QString helloMessage = QStringLiteral("Quillmere Hello 👋");

// Sends journal fields ("KEY=value"); answers 0 on success or a negative errno, like
// sd_journal_sendv.
using JournalSender = std::function<int(const std::vector<QByteArray> &fields)>;
using FallbackWriter = std::function<void(const QByteArray &line)>;

int sendToJournal(const std::vector<QByteArray> &fields);
void writeToStandardError(const QByteArray &line);

// The fields of one debug-level line: MESSAGE, PRIORITY=7, LOG_SUBSYSTEM and LOG_CATEGORY.
std::vector<QByteArray> debugFields(const QString &message);

// Writes `message` at debug level when the "co.brindlework.quillmere.app" logging category has
// debug output enabled: to the journal, or as one line to `fallback` when no journal takes it.
// Returns whether anything was written.
bool writeDebug(const QString &message, const JournalSender &send = sendToJournal,
    const FallbackWriter &fallback = writeToStandardError);

} // namespace LaunchLog
