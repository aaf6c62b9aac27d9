/*
 * Answers predicate keys from the fields of a single log entry. The resolver turns a key name into
 * a slot number while a predicate is parsed, and value() and foldedText() then answer by that
 * number. The record holds a pointer to the current entry and a cache of folded texts; reset() and
 * clear() change both together, so the two stay in step. While no entry is set, value() returns
 * absent for whatever slot it is asked.
 */
#include "filter/LogEventPredicateRecord.h"

#include <array>
#include <charconv>
#include <string>

namespace {

// These numbers tie together the name table, the switch in value() and the places of the fold
// cache. SlotCount sizes the cache, so it has to stay last. A new slot needs a name in the table
// and a case in value(); without the case it falls to the default and reads as absent.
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
    Process,
    Sender,
    BootUUID,
    Date,
    MachContinuousTimestamp,
    ContinuousNanosecondsSinceBoot,
    TraceIdentifier,
    Type,
    Size,
    SlotCount,
};

// The entry's own keys and the log tool's: a predicate means the same in a live lane as in an
// archive page query, where the tool evaluates it. Several names read one value, as they do in
// the tool.
class EntryKeys final : public PredicateKeyResolver {
public:
    int slotForKey(QStringView key) const override
    {
        // The size has to equal the number of rows. More rows would not compile, and fewer would
        // leave entries with an empty name and slot 0, so that an empty key would resolve to
        // MessageType.
        static const std::array<std::pair<QStringView, Slot>, 24> names{{
            {LogEventKeys::messageType, MessageType},
            {u"logType", MessageType},
            {LogEventKeys::eventMessage, EventMessage},
            {u"composedMessage", EventMessage},
            {u"formatString", EventMessage},
            {LogEventKeys::processImagePath, ProcessImagePath},
            {LogEventKeys::senderImagePath, SenderImagePath},
            {LogEventKeys::subsystem, Subsystem},
            {LogEventKeys::category, Category},
            {LogEventKeys::isVolatile, Volatile},
            {LogEventKeys::processID, ProcessID},
            {u"processIdentifier", ProcessID},
            {LogEventKeys::threadID, ThreadID},
            {u"threadIdentifier", ThreadID},
            {LogEventKeys::activityIdentifier, ActivityIdentifier},
            {u"process", Process},
            {u"sender", Sender},
            {u"bootUUID", BootUUID},
            {u"date", Date},
            {u"machContinuousTimestamp", MachContinuousTimestamp},
            {u"continuousNanosecondsSinceBoot", ContinuousNanosecondsSinceBoot},
            {u"traceIdentifier", TraceIdentifier},
            {u"type", Type},
            {u"size", Size},
        }};
        // The comparison is exact, letter case included: "process" finds a slot, "Process" ends at
        // -1.
        for (const auto &[name, slot] : names) {
            if (key == name)
                return slot;
        }
        return -1;
    }
};

// Keeps an unset number apart from a real 0.
PredicateValue optionalInt(const std::optional<qint64> &value)
{
    return value ? PredicateValue::fromInt(*value) : PredicateValue::absent();
}

// What follows the last "/", as the tool names a process or sender by its image path.
QStringView afterLastSlash(QStringView path)
{
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and the whole path is the
    // name. "/usr/libexec/locationd" has its last slash at 12 and gives "locationd"; a path that
    // ends in a slash gives an empty name.
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

// Reads the whole text as one unsigned number or gives nothing. Signs, blanks, a "0x" prefix and
// values beyond 64 bits are all refused.
std::optional<std::uint64_t> unsignedNumber(QStringView text, int base)
{
    // The upper bound keeps the copy below inside its 32 character buffer. A 64-bit value needs at
    // most 20 decimal or 16 hexadecimal digits, so there is room for leading zeros.
    if (text.isEmpty() || text.size() > 32)
        return std::nullopt;
    std::array<char, 32> ascii{};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // This has to come before the narrowing cast, which drops the high byte: U+0130 would
        // otherwise turn into 0x30, the digit "0".
        if (text[i].unicode() > 0x7f)
            return std::nullopt;
        ascii[std::size_t(i)] = char(text[i].unicode());
    }
    std::uint64_t value = 0;
    const char *end = ascii.data() + text.size();
    const auto read = std::from_chars(ascii.data(), end, value, base);
    // from_chars stops at the first character it can't use and still reports success, so "12ab" in
    // base 10 would read as 12 without the end check. The error code covers overflow and text with
    // no leading digit.
    if (read.ec != std::errc() || read.ptr != end)
        return std::nullopt;
    return value;
}

// The entry's ID is the trace ID, "-" and the mach timestamp. A mach timestamp that reads as a
// number holds no "-", so it is what follows the last one.
QStringView machText(const QString &id)
{
    // "a1-900" gives "900". An ID without a dash is returned whole, as -1 + 1 starts the slice at
    // 0.
    return QStringView(id).sliced(id.lastIndexOf(u'-') + 1);
}

QStringView traceText(const QString &id)
{
    // Without a dash the trace part is empty, which unsignedNumber refuses, so the trace key is
    // absent even where machText still finds a number.
    const qsizetype dash = id.lastIndexOf(u'-');
    return dash < 0 ? QStringView() : QStringView(id).first(dash);
}

// Bytes of the message in UTF-8, as the tool counts it.
qint64 utf8Size(QStringView text)
{
    // Counts from the UTF-16 units without converting the text: "é" adds 2, "€" adds 3 and an
    // emoji stored as a surrogate pair adds 4. An unpaired surrogate falls to the last branch and
    // adds 3, the size of the replacement character.
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            // Steps over the low surrogate, which would otherwise be counted again and make the
            // pair 7 bytes.
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace

LogEventPredicateRecord::LogEventPredicateRecord()
    : cache(SlotCount)
{
}

const PredicateKeyResolver &LogEventPredicateRecord::keys()
{
    static const EntryKeys resolver;
    return resolver;
}

std::expected<Predicate, QString> LogEventPredicateRecord::parse(QStringView text)
{
    return Predicate::parse(text, &keys());
}

void LogEventPredicateRecord::reset(const LogEvent &newEntry)
{
    // The pointer and the cache have to change together. With the old cache left in place,
    // foldedText() could answer with the folded text of the previous entry.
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
    case Process:
        return PredicateValue::fromText(afterLastSlash(entry->processImagePath));
    case Sender:
        return PredicateValue::fromText(afterLastSlash(entry->senderImagePath));
    case BootUUID:
        // An empty boot ID counts as absent, unlike the other text fields, which are passed on as
        // text even when empty.
        return entry->bootUUID.isEmpty() ? PredicateValue::absent()
                                         : PredicateValue::fromText(entry->bootUUID);
    case Date:
        // The tick count becomes a double before the division, so fractions survive: 1,500,000
        // ticks read as 1.5.
        return PredicateValue::fromDouble(
            double(entry->timestamp.time_since_epoch().count()) / 1e6);
    case MachContinuousTimestamp:
    case ContinuousNanosecondsSinceBoot: {
        // One number from the ID serves both keys. An ID ending in "-5000" gives 5000 for the
        // first and 5,000,000 for the second; an ending that is no number makes both absent.
        const auto mach = unsignedNumber(machText(entry->id), 10);
        if (!mach)
            return PredicateValue::absent();
        return PredicateValue::fromUInt(slot == MachContinuousTimestamp ? *mach : *mach * 1000);
    }
    case TraceIdentifier: {
        // The length alone picks the base: "000000000000001f" is read as hexadecimal and gives 31,
        // while "31" is read as decimal and gives 31 too.
        const QStringView trace = traceText(entry->id);
        // The tool writes its own trace IDs as 16 hexadecimal digits.
        const auto number
            = trace.size() == 16 ? unsignedNumber(trace, 16) : unsignedNumber(trace, 10);
        return number ? PredicateValue::fromUInt(*number) : PredicateValue::absent();
    }
    case Type:
        return PredicateValue::fromText(u"logEvent");
    case Size:
        return PredicateValue::fromInt(utf8Size(entry->eventMessage));
    default:
        return PredicateValue::absent();
    }
}

QStringView LogEventPredicateRecord::foldedText(int slot, PredicateFold fold) const
{
    // The text is looked up on each call, before the cache is asked. Slot and fold are passed
    // along with it, so different folds of one field can be told apart.
    return cache.folded(slot, fold, value(slot).text);
}
