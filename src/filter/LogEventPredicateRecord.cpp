#include "filter/LogEventPredicateRecord.h"

namespace {

enum Slot {
    MessageType,
    EventMessage,
    ProcessImagePath,
    SenderImagePath,
    Subsystem,
    Category,
    Volatile,
    ProcessID,
    ThreadID,
    ActivityIdentifier,
    SlotCount,
};

PredicateValue optionalInt(const std::optional<qint64> &value)
{
    return value ? PredicateValue::fromInt(*value) : PredicateValue::absent();
}

} // namespace

LogEventPredicateRecord::LogEventPredicateRecord()
    : cache(SlotCount)
{
}

const PredicateKeyTable &LogEventPredicateRecord::keys()
{
    static const PredicateKeyTable table(QStringList{
        LogEventKeys::messageType.toString(), LogEventKeys::eventMessage.toString(),
        LogEventKeys::processImagePath.toString(), LogEventKeys::senderImagePath.toString(),
        LogEventKeys::subsystem.toString(), LogEventKeys::category.toString(),
        LogEventKeys::isVolatile.toString(), LogEventKeys::processID.toString(),
        LogEventKeys::threadID.toString(), LogEventKeys::activityIdentifier.toString()});
    return table;
}

std::expected<Predicate, QString> LogEventPredicateRecord::parse(QStringView text)
{
    return Predicate::parse(text, &keys());
}

void LogEventPredicateRecord::reset(const LogEvent &newEntry)
{
    entry = &newEntry;
    cache.reset();
}

void LogEventPredicateRecord::clear()
{
    entry = nullptr;
    cache.reset();
}

PredicateValue LogEventPredicateRecord::value(int slot) const
{
    if (!entry)
        return PredicateValue::absent();
    switch (slot) {
    case MessageType:
        return PredicateValue::fromText(entry->messageType);
    case EventMessage:
        return PredicateValue::fromText(entry->eventMessage);
    case ProcessImagePath:
        return PredicateValue::fromText(entry->processImagePath);
    case SenderImagePath:
        return PredicateValue::fromText(entry->senderImagePath);
    case Subsystem:
        return PredicateValue::fromText(entry->subsystem);
    case Category:
        return PredicateValue::fromText(entry->category);
    case Volatile:
        return PredicateValue::fromBool(entry->isVolatile);
    case ProcessID:
        return optionalInt(entry->processID);
    case ThreadID:
        return optionalInt(entry->threadID);
    case ActivityIdentifier:
        return optionalInt(entry->activityIdentifier);
    default:
        return PredicateValue::absent();
    }
}

QStringView LogEventPredicateRecord::foldedText(int slot, PredicateFold fold) const
{
    return cache.folded(slot, fold, value(slot).text);
}
