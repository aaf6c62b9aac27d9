/*
 * Derives the display, search, copy and predicate forms of an entry that is already built. The
 * methods are const and work out their result afresh on each call, so they can be called in any
 * order. sourceLabel() feeds searchText(), while lastPathComponent() shortens image paths for
 * sourceLabel() and for processName(), which copyLineText() uses.
 */
#include "model/LogEvent.h"

#include "model/TimestampText.h"

#include <QStringList>

namespace {

QString decimalOrEmpty(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

QString lastPathComponent(QStringView path)
{
    qsizetype end = path.size();
    while (end > 0 && path[end - 1] == u'/')
        --end;
    // Reached with end at 0 for empty text or for slashes alone, so "///" gives "/".
    if (end == 0)
        return path.isEmpty() ? QString() : QStringLiteral("/");
    const qsizetype slash = path.first(end).lastIndexOf(u'/');
    // For "/a/b/" end is 4 and slash is 2, so one character from index 3 gives "b". Without a
    // slash lastIndexOf gives -1, and the slice starts at 0.
    return path.sliced(slash + 1, end - slash - 1).toString();
}

QString LogEvent::searchText(TimestampFormat format) const
{
    const QString parts[] = {
        timestampText(*this, format),
        messageType,
        sourceLabel(),
        eventMessage,
        processImagePath,
        senderImagePath,
        subsystem,
        category,
        decimalOrEmpty(processID),
        decimalOrEmpty(threadID),
    };
    // Ten parts need nine blanks between them.
    qsizetype length = std::size(parts) - 1;
    for (const QString &part : parts)
        length += part.size();
    QString text;
    text.reserve(length);
    for (const QString &part : parts) {
        // Compares addresses, not contents, so an empty part still gets its blank.
        if (&part != &parts[0])
            text += u' ';
        text += part;
    }
    return text;
}

QVariantHash LogEvent::predicateDictionary() const
{
    QVariantHash keys{
        {LogEventKeys::messageType.toString(), messageType},
        {LogEventKeys::eventMessage.toString(), eventMessage},
        {LogEventKeys::processImagePath.toString(), processImagePath},
        {LogEventKeys::senderImagePath.toString(), senderImagePath},
        {LogEventKeys::subsystem.toString(), subsystem},
        {LogEventKeys::category.toString(), category},
        {LogEventKeys::isVolatile.toString(), isVolatile},
    };
    // An absent number adds no key, which keeps it distinct from a real 0.
    if (processID)
        keys.insert(LogEventKeys::processID.toString(), *processID);
    if (threadID)
        keys.insert(LogEventKeys::threadID.toString(), *threadID);
    if (activityIdentifier)
        keys.insert(LogEventKeys::activityIdentifier.toString(), *activityIdentifier);
    return keys;
}

QString LogEvent::processName() const
{
    return processImagePath.isEmpty() ? QString() : lastPathComponent(processImagePath);
}

QString LogEvent::sourceLabel() const
{
    const bool hasLine = source && source->line && *source->line >= 1;
    if (source && source->file && !source->file->isEmpty() && hasLine)
        return *source->file + u':' + QString::number(*source->line);
    if (source && source->image && !source->image->isEmpty()) {
        if (hasLine)
            return *source->image + u':' + QString::number(*source->line);
        return *source->image;
    }
    if (!processImagePath.isEmpty())
        return lastPathComponent(processImagePath);
    if (!subsystem.isEmpty()) {
        if (category.isEmpty())
            return subsystem;
        return subsystem + QStringLiteral(" \u2014 ") + category;
    }
    if (!senderImagePath.isEmpty())
        return lastPathComponent(senderImagePath);
    return QStringLiteral("\u2014");
}

QString LogEvent::copyLineText() const
{
    // Empty fields still get their TAB, so later columns keep their place.
    return QStringList{timestampRaw, messageType, processName(), subsystem, category, eventMessage}
        .join(u'\t');
}
