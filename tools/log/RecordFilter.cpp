/*
 * Decides which log records get written, and tries to rule records out before they are parsed.
 * make() compiles the predicates against one key table that turns names into slot numbers, then
 * walks their trees for texts an accepted line must hold. mayMatchLine() and firstPossibleMatch()
 * search raw lines for those texts, journalMatches() derives journal fields from equalities, and
 * matches() gives the exact answer through a view of one record. The shortcuts may pass too much
 * but must not drop what matches() accepts, so a condition they cannot judge is left out. Calls to
 * matches() on one filter share that view and must not overlap.
 */
#include "RecordFilter.h"

#include "filter/predicate/NSPredicateFormatCatcher.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillmere::logtool {

namespace {

// What a predicate can ask of an entry. Several key names share a slot where the tool's key and
// the application's key name the same value.
enum Slot : int {
    // The numbers index the text buffers of RecordView, so slotCount has to stay last. A new slot
    // also needs a case in RecordView::value(), or it falls to the default there and reads as
    // absent.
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

// The parser gets this table in make(), and collectNeedles() and collectMatches() ask it again, so
// all three agree on what a key name means.
class RecordKeys final : public PredicateKeyResolver {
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
        // Names are compared with their letter case. Two names with one slot, such as processID
        // and processIdentifier, are the same thing to all later code.
        for (const auto &[name, slot] : names) {
            if (key == QLatin1String(name))
                return slot;
        }
        return -1; // keys the tool has no value for: comparisons on them are false
    }
};

const RecordKeys &recordKeys()
{
    // Built on first use and kept until the process ends, so the address that make() gives to the
    // parser does not dangle.
    static const RecordKeys keys;
    return keys;
}

// The whole text has to be a number: from_chars takes no leading space, plus sign or 0x prefix,
// and a leftover character or a value beyond 64 bits gives nullopt. "12a" fails in base 10 and is
// 298 in base 16.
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
class RecordView final : public PredicateRecord {
public:
    // Has to run before the first value(), which reads through the stored pointer. The record is
    // not copied and must outlive the evaluation.
    void reset(const LogRecord &r)
    {
        record = &r;
        // Clearing the bits retires the old texts without touching the buffers, since text()
        // overwrites a buffer whose bit is clear. The fold cache was filled from the previous
        // record and has to go at the same time.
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
        // The one text reported as absent when it is empty; the other text fields yield an empty
        // string.
        case bootUUIDSlot:
            return r.bootUUID.empty() ? PredicateValue::absent() : text(slot, r.bootUUID);
        // Microseconds become seconds with a fraction: 1500000 gives 1.5.
        case dateSlot:
            return PredicateValue::fromDouble(static_cast<double>(r.timeMicros) / 1e6);
        case machSlot:
        case nanosecondsSlot: {
            // Both keys read the same decimal text and differ by a factor of 1000: "2500" gives
            // 2500 for one and 2500000 for the other. Text that is not a plain number leaves both
            // absent.
            const auto mach = parseUnsigned(r.machText, 10);
            if (!mach)
                return PredicateValue::absent();
            return slot == machSlot ? PredicateValue::fromUInt(*mach)
                                    : PredicateValue::fromUInt(*mach * 1000);
        }
        case traceSlot: {
            // A quoted ID of exactly 16 characters is read as hexadecimal, any other as decimal.
            // The string "0000000000000010" gives 16, the bare number 10 gives 10.
            const auto trace = r.traceIsString && r.traceText.size() == 16
                ? parseUnsigned(r.traceText, 16)
                : parseUnsigned(r.traceText, 10);
            return trace ? PredicateValue::fromUInt(*trace) : PredicateValue::absent();
        }
        case typeSlot:
            return PredicateValue::fromText(u"logEvent");
        case sizeSlot:
            // Counts UTF-8 bytes, not characters, so an accented letter stored in two bytes adds
            // 2.
            return PredicateValue::fromInt(static_cast<std::int64_t>(r.eventMessage.size()));
        default:
            return PredicateValue::absent();
        }
    }

    QStringView foldedText(int slot, PredicateFold fold) const override
    {
        // Going through value() makes sure the slot's text has been converted for this record
        // before the cache folds it.
        const PredicateValue v = value(slot);
        return cache.folded(slot, fold, v.text);
    }

private:
    PredicateValue text(int slot, std::string_view utf8) const
    {
        auto &buffer = texts[static_cast<std::size_t>(slot)];
        // The bit, not an empty buffer, tells whether the conversion ran. An empty field is thus
        // converted once too, and a text left over from the last record is not taken for this
        // one's.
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
    // Mutable because value() is const but fills the buffers on demand.
    mutable std::array<QString, slotCount> texts;
    mutable std::bitset<slotCount> converted;
    PredicateFoldCache cache{slotCount};
};

} // namespace

// A text that an accepted entry's line holds as it is (or, when `folded`, in some letter case).
struct LineNeedle {
    std::string text; // lower case when folded
    bool folded = false;
};
// At least one needle of every group is in the line of an accepted entry.
using NeedleGroup = std::vector<LineNeedle>;

namespace {

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// The needle that a comparison of `slot` with a text constant needs in the entry's line, when
// its value is one of the line's strings as written (or, for process and sender, the end of
// one). A string's value, quotes included, appears in a line without escapes just as it is.
std::optional<LineNeedle> needleFor(
    int slot, PredicateOperator op, PredicateFold fold, const QString &constant)
{
    // An empty constant names no text to look for. A text outside ASCII is no use either, as
    // mayMatchLine() passes lines with such bytes or with escapes without searching them.
    if (constant.isEmpty() || !isAscii(constant))
        return std::nullopt;
    // Where the comparison fixes an end of the value, the JSON quote at that end joins the needle.
    // Equality with net looks for the word with a quote on both sides, BeginsWith for a quote
    // before it, EndsWith for one after it, and Contains for the bare word.
    bool quoteBefore = op == PredicateOperator::EqualTo || op == PredicateOperator::BeginsWith;
    const bool quoteAfter = op == PredicateOperator::EqualTo || op == PredicateOperator::EndsWith;
    // Any option other than None selects the search that ignores letter case. At worst this lets
    // more lines through.
    bool folded = fold != PredicateFold::None;
    switch (slot) {
    case messageTypeSlot: // written in its canonical spelling whatever the line's letter case
        folded = true;
        break;
    case eventMessageSlot:
    case processImagePathSlot:
    case senderImagePathSlot:
    case subsystemSlot:
    case categorySlot:
    case bootUUIDSlot:
        break;
    case processSlot:
    case senderSlot: // the last part of a path
        // In the line a directory may stand before the name, so only the closing quote is certain:
        // equality with bash becomes the needle bash", which /usr/bin/bash" contains.
        quoteBefore = false;
        break;
    // Numbers, computed values and the -1 of an unknown key have no quoted text in the line that
    // could be searched for.
    default:
        return std::nullopt;
    }
    // Other operators do not promise a fixed text; an inequality, for one, also holds for lines
    // that lack it.
    if (op != PredicateOperator::EqualTo && op != PredicateOperator::Contains
        && op != PredicateOperator::BeginsWith && op != PredicateOperator::EndsWith)
        return std::nullopt;
    std::string text = constant.toStdString();
    if (folded)
        std::transform(text.begin(), text.end(), text.begin(),
            [](unsigned char c) { return char(std::tolower(c)); });
    return LineNeedle{(quoteBefore ? "\"" : "") + text + (quoteAfter ? "\"" : ""), folded};
}

// Adds the groups that every record accepted by `node` satisfies.
void collectNeedles(const PredicateNode &node, std::vector<NeedleGroup> &groups)
{
    switch (node.kind()) {
    case PredicateNode::Kind::And:
        // An accepted record satisfies every child, so the groups of all children apply side by
        // side.
        for (const auto &child : node.subpredicates())
            collectNeedles(child, groups);
        return;
    case PredicateNode::Kind::Or: {
        // One group of each alternative, joined.
        NeedleGroup joined;
        for (const auto &child : node.subpredicates()) {
            std::vector<NeedleGroup> own;
            collectNeedles(child, own);
            // An alternative without a needle may accept a line that holds none of the other
            // texts, so the whole Or can demand nothing.
            if (own.empty())
                return;
            // One group per alternative is enough, because an accepted record satisfies some
            // alternative and with it that alternative's first group. For subsystem == "a" OR
            // category == "b" the joined group is "a" and "b" with their quotes, and a line with
            // either one passes.
            joined.insert(joined.end(), own.front().begin(), own.front().end());
        }
        // An empty group must not get into the list: no needle of it can be found, so
        // mayMatchLine() would reject every plain line.
        if (!joined.empty())
            groups.push_back(std::move(joined));
        return;
    }
    case PredicateNode::Kind::Comparison: {
        const PredicateExpression *key = &node.lhs();
        const PredicateExpression *constant = &node.rhs();
        // Equality reads the same from both sides, so a constant on the left is swapped over. The
        // other operators are not symmetric: "abc" CONTAINS key does not say that the line holds
        // abc.
        if (key->kind() != PredicateExpression::Kind::KeyPath
            && node.operatorType() == PredicateOperator::EqualTo)
            std::swap(key, constant);
        if (key->kind() != PredicateExpression::Kind::KeyPath
            || constant->kind() != PredicateExpression::Kind::Constant
            || constant->constant().kind != PredicateValue::Kind::Text
            || key->keyPath().contains(QLatin1Char('.')))
            return;
        if (auto needle = needleFor(recordKeys().slotForKey(key->keyPath()), node.operatorType(),
                node.options(), constant->constant().text))
            groups.push_back({std::move(*needle)});
        return;
    }
    // Any other kind of node adds no group. Under a negation, for instance, a missing text can be
    // the very reason to accept.
    default:
        return;
    }
}

} // namespace

struct RecordFilter::Compiled {
    std::vector<Predicate> predicates;
    std::vector<NeedleGroup> needles;
    // Scratch space that matches() refills for each record it evaluates; mutable because matches()
    // is const.
    mutable RecordView view;
};

RecordFilter::RecordFilter(LevelSet levels, std::unique_ptr<Compiled> compiled)
    : levels(levels)
    , compiled(std::move(compiled))
{
}
// Defined here, where Compiled is complete, as unique_ptr needs that to destroy it. A filter that
// has been moved from holds a null pointer and may only be assigned to or destroyed.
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
        // The first text that does not parse ends the call, and no filter is built from the ones
        // before it.
        if (!predicate)
            return std::unexpected(message.toStdString());
        compiled->predicates.push_back(std::move(*predicate));
    }
    // The predicates are ANDed, so their groups share one list just as the children of an And do.
    for (const auto &p : compiled->predicates)
        collectNeedles(p.root(), compiled->needles);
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
    // Only these exact spellings are translated. Any other text, "fault" in lower case included,
    // leaves the journal unrestricted.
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

// Collects equalities that must hold by themselves, at the top or below nested Ands. An Or is
// passed over, which widens the journal query but loses no entry.
void collectMatches(const PredicateNode &node, std::vector<std::vector<std::string>> &groups)
{
    if (node.kind() == PredicateNode::Kind::And) {
        for (const auto &child : node.subpredicates())
            collectMatches(child, groups);
        return;
    }
    // Journal matches compare exact bytes, so an equality that folds its text would also accept
    // entries such a match skips.
    if (node.kind() != PredicateNode::Kind::Comparison
        || node.operatorType() != PredicateOperator::EqualTo
        || node.options() != PredicateFold::None)
        return;
    const PredicateExpression *key = &node.lhs();
    const PredicateExpression *constant = &node.rhs();
    // Only equalities get this far, so the two sides may change places freely.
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

// subsystem == "a" AND processID == 5, with 5 as an integer constant, gives two groups: the three
// subsystem fields with =a, then _PID=5 and SYSLOG_PID=5.
std::vector<std::vector<std::string>> RecordFilter::journalMatches() const
{
    std::vector<std::vector<std::string>> groups;
    for (const auto &p : compiled->predicates)
        collectMatches(p.root(), groups);
    return groups;
}

namespace {

// Where the text's first byte that is not ASCII or is a backslash lies (its size when there is
// none): a JSON string may spell its value otherwise than as written from there on.
std::size_t firstEscapeOrNonAscii(std::string_view text)
{
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i));
        // The first movemask picks up the top bit, set in every non-ASCII byte, and the second the
        // backslashes. The lowest set bit is the earliest such byte: a mask of binary 1000 means
        // offset 3.
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, backslash)));
        if (mask)
            return i + static_cast<unsigned>(__builtin_ctz(mask));
    }
#endif
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 || c == '\\')
            return i;
    }
    return text.size();
}

bool hasEscapeOrNonAscii(std::string_view text)
{
    return firstEscapeOrNonAscii(text) != text.size();
}

// Reads as many bytes at `at` as the needle is long, so the caller must make sure they exist. When
// folded, only the line's side is lowered here, as needleFor() has already lowered the needle.
bool equalAt(const char *at, const LineNeedle &needle)
{
    if (!needle.folded)
        return std::memcmp(at, needle.text.data(), needle.text.size()) == 0;
    for (std::size_t k = 0; k < needle.text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(at[k]);
        if (char(c + (unsigned(c - 'A') < 26u ? 32 : 0)) != needle.text[k])
            return false;
    }
    return true;
}

// Where the needle first occurs in the text (any letter case when folded), else npos. Sixteen
// places are tried at once by their first and last byte; only where both fit is the rest
// compared.
std::size_t findNeedle(std::string_view text, const LineNeedle &needle)
{
    const std::size_t m = needle.text.size();
    if (m == 0 || m > text.size())
        return m == 0 ? 0 : std::string_view::npos;
    std::size_t i = 0;
#ifdef __SSE2__
    const auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
    const char first = needle.text.front();
    const char last = needle.text.back();
    const __m128i caseBit = _mm_set1_epi8(needle.folded ? 0x20 : 0);
    // Setting bit 0x20 turns an upper case letter into its lower case form but spoils other
    // characters: an underscore, 0x5F, would become 0x7F and a true match would be missed. So the
    // bit is used only where the needle has a letter.
    const __m128i firstCase = isLetter(first) ? caseBit : _mm_setzero_si128();
    const __m128i lastCase = isLetter(last) ? caseBit : _mm_setzero_si128();
    const __m128i firstByte = _mm_set1_epi8(first);
    const __m128i lastByte = _mm_set1_epi8(last);
    // The second load starts m - 1 bytes further on, and the bound keeps its 16 bytes inside the
    // text. With m = 5 and 20 bytes of text one round covers places 0 to 15, which are all there
    // are.
    for (; i + m - 1 + 16 <= text.size(); i += 16) {
        const __m128i a = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i)), firstCase);
        const __m128i b = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i + m - 1)), lastCase);
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, firstByte), _mm_cmpeq_epi8(b, lastByte))));
        while (mask) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (equalAt(text.data() + i + bit, needle))
                return i + bit;
            // Drops the lowest candidate, so the places are tried from left to right and the first
            // hit is the earliest.
            mask &= mask - 1;
        }
    }
#endif
    // Tries one by one the places too near the end for a full load, or all of them without SSE2.
    for (; i + m <= text.size(); ++i) {
        if (equalAt(text.data() + i, needle))
            return i;
    }
    return std::string_view::npos;
}

} // namespace

bool RecordFilter::mayMatchLine(std::string_view line) const
{
    const auto &needles = compiled->needles;
    if (needles.empty() || hasEscapeOrNonAscii(line))
        return true;
    // A needle counts wherever it stands in the line, even in another member. That can only pass a
    // line for matches() to turn down later.
    for (const auto &group : needles) {
        const bool found = std::any_of(group.begin(), group.end(),
            [&](const LineNeedle &n) { return findNeedle(line, n) != std::string_view::npos; });
        if (!found)
            return false;
    }
    return true;
}

std::size_t RecordFilter::firstPossibleMatch(std::string_view lines) const
{
    const auto &needles = compiled->needles;
    if (needles.empty())
        return 0;
    // Up to the first unusual byte every line holds its texts as written: there a line without
    // a needle of the first group cannot match. The needle is looked for first, so that a line
    // that holds one costs no more than that line.
    std::size_t first = lines.size();
    // Each search is cut to the text before the best hit so far, so a later needle can only move
    // the position forward in the text to an earlier place. A needle that is not found gives npos,
    // which min() ignores.
    for (const LineNeedle &n : needles.front())
        first = std::min(first, findNeedle(lines.substr(0, first), n));
    // The earlier of the two positions wins: with a needle at 500 and a backslash at 120 the
    // result is 120. It usually falls inside a line, and that whole line is still a candidate.
    return firstEscapeOrNonAscii(lines.substr(0, first));
}

std::expected<bool, std::string> RecordFilter::matches(const LogRecord &record) const
{
    // Comes first because it is cheap and because a record outside the level set then cannot
    // produce an undecided error.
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
            // Keeps the message of the first undecided predicate. Undecided then false gives
            // false; undecided then true gives the error.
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
