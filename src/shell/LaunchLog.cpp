/*
 * Formats a debug message as journal fields and sends it, falling back to a plain line when the
 * sender reports an error. The sender and fallback are passed in, so either can be replaced.
 */
#include "shell/LaunchLog.h"

#include <systemd/sd-journal.h>

#include <cstdio>
#include <sys/uio.h>

Q_LOGGING_CATEGORY(lcApp, "co.brindlework.quillmere.app")

namespace {
constexpr int debugPriority = 7;
}

int LaunchLog::sendToJournal(const std::vector<QByteArray> &fields)
{
    // The vectors point into the bytes of `fields` without copying, so `fields` must stay
    // unchanged until the send returns. The cast is there because iovec has no const form.
    std::vector<iovec> vectors;
    vectors.reserve(fields.size());
    for (const QByteArray &field : fields)
        vectors.push_back({const_cast<char *>(field.constData()), std::size_t(field.size())});
    return sd_journal_sendv(vectors.data(), int(vectors.size()));
}

void LaunchLog::writeToStandardError(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

std::vector<QByteArray> LaunchLog::debugFields(const QString &message)
{
    return {
        "MESSAGE=" + message.toUtf8(),
        "PRIORITY=" + QByteArray::number(debugPriority),
        QByteArray("LOG_SUBSYSTEM=") + subsystem,
        QByteArray("LOG_CATEGORY=") + category,
    };
}

bool LaunchLog::writeDebug(
    const QString &message, const JournalSender &send, const FallbackWriter &fallback)
{
    if (!lcApp().isDebugEnabled())
        return false;
    // Zero or more is success; a negative errno leads to the fallback.
    if (send(debugFields(message)) >= 0)
        return true;
    fallback(QByteArray(subsystem) + '[' + category + "] debug: " + message.toUtf8() + '\n');
    return true;
}
