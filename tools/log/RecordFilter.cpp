#include "RecordFilter.h"

#include "filter/predicate/NSPredicateFormatCatcher.h"

#include <array>
#include <bitset>
#include <charconv>

namespace quillmere::logtool {

namespace {

// What a predicate can ask of an entry. Several key names share a slot where the tool's key and
// the application's key name the same value.
enum Slot : int {
    messageTypeSlot,
    eventMessageSlot,
    processImagePathSlot,
    senderImagePathSlot,
    subsystemSlot,
    categorySlot,
    processIDSlot,
    threadIDSlot,
    activityIdentifierSlot,
    volatileSlot,
    processSlot,
    senderSlot,
    bootUUIDSlot,
    dateSlot,
    machSlot,
    nanosecondsSlot,
    traceSlot,
    typeSlot,
    sizeSlot,
    slotCount
};

class RecordKeys final : public PredicateKeyResolver
{
public:
    int slotForKey(QStringView key) const override
    {
        static const std::pair<const char *, Slot> names[] = {
            {"messageType", messageTypeSlot},
            {"logType", messageTypeSlot},
            {"eventMessage", eventMessageSlot},
            {"composedMessage", eventMessageSlot},
            {"formatString", eventMessageSlot},
            {"processImagePath", processImagePathSlot},
            {"senderImagePath", senderImagePathSlot},
            {"subsystem", subsystemSlot},
            {"category", categorySlot},
            {"processID", processIDSlot},
            {"processIdentifier", processIDSlot},
            {"threadID", threadIDSlot},
            {"threadIdentifier", threadIDSlot},
            {"activityIdentifier", activityIdentifierSlot},
            {"volatile", volatileSlot},
            {"process", processSlot},
            {"sender", senderSlot},
            {"bootUUID", bootUUIDSlot},
            {"date", dateSlot},
            {"machContinuousTimestamp", machSlot},
            {"continuousNanosecondsSinceBoot", nanosecondsSlot},
            {"traceIdentifier", traceSlot},
            {"type", typeSlot},
            {"size", sizeSlot},
        };
        for (const auto &[name, slot] : names) {
            if (key == QLatin1String(name))
                return slot;
        }
        return -1; // keys the tool has no value for: comparisons on them are false
    }
};

const RecordKeys &recordKeys()
{
    static const RecordKeys keys;
    return keys;
}

std::optional<std::uint64_t> parseUnsigned(std::string_view text, int base)
{
    std::uint64_t v = 0;
    if (text.empty())
        return std::nullopt;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

// One record seen through the slots. Texts are converted to UTF-16 only when a predicate asks
// for them, once per entry.
class RecordView final : public PredicateRecord
{
public:
    void reset(const LogRecord &r)
    {
        record = &r;
        converted.reset();
        cache.reset();
    }

    PredicateValue value(int slot) const override
    {
        const LogRecord &r = *record;
        switch (slot) {
        case messageTypeSlot:
            return text(slot, r.messageTypeOut());
        case eventMessageSlot:
            return text(slot, r.eventMessage);
        case processImagePathSlot:
            return text(slot, r.processImagePath);
        case senderImagePathSlot:
            return text(slot, r.senderImagePath);
        case subsystemSlot:
            return text(slot, r.subsystem);
        case categorySlot:
            return text(slot, r.category);
        case processIDSlot:
            return integer(r.processID);
        case threadIDSlot:
            return integer(r.threadID);
        case activityIdentifierSlot:
            return integer(r.activityIdentifier);
        case volatileSlot:
            return PredicateValue::fromBool(false);
        case processSlot:
            return text(slot, r.processName());
        case senderSlot:
            return text(slot, lastPathComponent(r.senderImagePath));
        case bootUUIDSlot:
            return r.bootUUID.empty() ? PredicateValue::absent() : text(slot, r.bootUUID);
        case dateSlot:
            return PredicateValue::fromDouble(static_cast<double>(r.timeMicros) / 1e6);
        case machSlot:
        case nanosecondsSlot: {
            const auto mach = parseUnsigned(r.machText, 10);
            if (!mach)
                return PredicateValue::absent();
            return slot == machSlot ? PredicateValue::fromUInt(*mach)
                                    : PredicateValue::fromUInt(*mach * 1000);
        }
        case traceSlot: {
            const auto trace = r.traceIsString && r.traceText.size() == 16
                                   ? parseUnsigned(r.traceText, 16)
                                   : parseUnsigned(r.traceText, 10);
            return trace ? PredicateValue::fromUInt(*trace) : PredicateValue::absent();
        }
        case typeSlot:
            return PredicateValue::fromText(u"logEvent");
        case sizeSlot:
            return PredicateValue::fromInt(static_cast<std::int64_t>(r.eventMessage.size()));
        default:
            return PredicateValue::absent();
        }
    }

    QStringView foldedText(int slot, PredicateFold fold) const override
    {
        const PredicateValue v = value(slot);
        return cache.folded(slot, fold, v.text);
    }

private:
    PredicateValue text(int slot, std::string_view utf8) const
    {
        auto &buffer = texts[static_cast<std::size_t>(slot)];
        if (!converted.test(static_cast<std::size_t>(slot))) {
            buffer = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            converted.set(static_cast<std::size_t>(slot));
        }
        return PredicateValue::fromText(buffer);
    }
    static PredicateValue integer(const std::optional<std::int64_t> &v)
    {
        return v ? PredicateValue::fromInt(*v) : PredicateValue::absent();
    }

    const LogRecord *record = nullptr;
    mutable std::array<QString, slotCount> texts;
    mutable std::bitset<slotCount> converted;
    PredicateFoldCache cache{slotCount};
};

} // namespace

struct RecordFilter::Compiled
{
    std::vector<Predicate> predicates;
    mutable RecordView view;
};

RecordFilter::RecordFilter(LevelSet levels, std::unique_ptr<Compiled> compiled)
    : levels(levels), compiled(std::move(compiled))
{
}
RecordFilter::RecordFilter(RecordFilter &&) noexcept = default;
RecordFilter &RecordFilter::operator=(RecordFilter &&) noexcept = default;
RecordFilter::~RecordFilter() = default;

std::expected<RecordFilter, std::string> RecordFilter::make(
    LevelSet levels, const std::vector<std::string> &predicates)
{
    auto compiled = std::make_unique<Compiled>();
    for (const auto &text : predicates) {
        QString message;
        auto predicate = NSPredicateFormatCatcher::predicateWithFormat(
            QString::fromStdString(text), &message, &recordKeys());
        if (!predicate)
            return std::unexpected(message.toStdString());
        compiled->predicates.push_back(std::move(*predicate));
    }
    return RecordFilter(levels, std::move(compiled));
}

namespace {

// The journal fields an equality on `slot` can be answered from, as alternatives.
std::vector<std::string> journalFieldsFor(int slot, const PredicateConstant &constant)
{
    std::string text;
    if (constant.kind == PredicateValue::Kind::Text)
        text = constant.text.toStdString();
    else if (constant.kind == PredicateValue::Kind::Int)
        text = std::to_string(constant.int64);
    else
        return {};
    switch (slot) {
    case eventMessageSlot:
        return constant.kind == PredicateValue::Kind::Text ? std::vector{"MESSAGE=" + text}
                                                           : std::vector<std::string>{};
    case subsystemSlot:
        return {"LOG_SUBSYSTEM=" + text, "_SYSTEMD_UNIT=" + text, "_SYSTEMD_USER_UNIT=" + text};
    case categorySlot:
        return {"LOG_CATEGORY=" + text, "SYSLOG_IDENTIFIER=" + text};
    case processIDSlot:
        if (constant.kind != PredicateValue::Kind::Int)
            return {};
        return {"_PID=" + text, "SYSLOG_PID=" + text};
    case threadIDSlot:
        if (constant.kind != PredicateValue::Kind::Int)
            return {};
        return {"TID=" + text};
    case messageTypeSlot:
        if (text == "Fault")
            return {"PRIORITY=0", "PRIORITY=1", "PRIORITY=2"};
        if (text == "Error")
            return {"PRIORITY=3"};
        if (text == "Info")
            return {"PRIORITY=6"};
        if (text == "Debug")
            return {"PRIORITY=7"};
        return {}; // Default also covers entries without a priority
    default:
        return {};
    }
}

void collectMatches(const PredicateNode &node, std::vector<std::vector<std::string>> &groups)
{
    if (node.kind() == PredicateNode::Kind::And) {
        for (const auto &child : node.subpredicates())
            collectMatches(child, groups);
        return;
    }
    if (node.kind() != PredicateNode::Kind::Comparison
        || node.operatorType() != PredicateOperator::EqualTo
        || node.options() != PredicateFold::None)
        return;
    const PredicateExpression *key = &node.lhs();
    const PredicateExpression *constant = &node.rhs();
    if (key->kind() != PredicateExpression::Kind::KeyPath)
        std::swap(key, constant);
    if (key->kind() != PredicateExpression::Kind::KeyPath
        || constant->kind() != PredicateExpression::Kind::Constant
        || key->keyPath().contains(QLatin1Char('.')))
        return;
    auto fields = journalFieldsFor(recordKeys().slotForKey(key->keyPath()), constant->constant());
    if (!fields.empty())
        groups.push_back(std::move(fields));
}

} // namespace

std::vector<std::vector<std::string>> RecordFilter::journalMatches() const
{
    std::vector<std::vector<std::string>> groups;
    for (const auto &p : compiled->predicates)
        collectMatches(p.root(), groups);
    return groups;
}

std::expected<bool, std::string> RecordFilter::matches(const LogRecord &record) const
{
    if (!levels.contains(record.level))
        return false;
    if (compiled->predicates.empty())
        return true;
    compiled->view.reset(record);
    // The predicates are ANDed: one that is false decides, even after one left undecided.
    std::optional<QString> undecided;
    for (const auto &p : compiled->predicates) {
        const auto result = NSPredicateFormatCatcher::decidePredicate(p, compiled->view);
        if (!result) {
            if (!undecided)
                undecided = result.error();
        } else if (!*result) {
            return false;
        }
    }
    if (undecided)
        return std::unexpected(undecided->toStdString());
    return true;
}

} // namespace quillmere::logtool
