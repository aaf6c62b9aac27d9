// For random field filters, the compiled predicate parses, validates, and lets through exactly
// the entries that a direct field-by-field matcher written here lets through.
#include "filter/FilterParse.h"
#include "filter/PredicateCompiler.h"
#include "filter/RawPredicateValidator.h"
#include "filter/predicate/NSPredicateFormatCatcher.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The ids are optional because an entry may lack them, while a text is at worst empty. A missing
// id leaves its slot unset in fill and counts as no hit in numberField.
struct Entry {
    QString messageType, eventMessage, processImagePath, senderImagePath, subsystem, category;
    std::optional<qint64> processID, threadID, activityIdentifier;
};

// The key table is built from this list and fill looks up these names in it, so a key added here
// also needs a member in Entry and a line in fill.
const QStringList entryKeys{"messageType", "eventMessage", "processImagePath", "senderImagePath",
    "subsystem", "category", "processID", "threadID", "activityIdentifier"};

void fill(PredicateValueRecord &record, const PredicateKeyTable &keys, const Entry &e)
{
    // One record serves all entries and an absent id writes nothing below, so without this reset
    // an entry lacking a processID would still carry the number of an earlier one.
    record.clear();
    const std::pair<const char16_t *, const QString *> texts[]
        = {{u"messageType", &e.messageType}, {u"eventMessage", &e.eventMessage},
            {u"processImagePath", &e.processImagePath}, {u"senderImagePath", &e.senderImagePath},
            {u"subsystem", &e.subsystem}, {u"category", &e.category}};
    for (const auto &[key, text] : texts)
        record.setText(keys.slotForKey(key), *text);
    const std::pair<const char16_t *, const std::optional<qint64> *> numbers[]
        = {{u"processID", &e.processID}, {u"threadID", &e.threadID},
            {u"activityIdentifier", &e.activityIdentifier}};
    for (const auto &[key, number] : numbers) {
        if (*number)
            record.setInt(keys.slotForKey(key), **number);
    }
}

// Case and diacritics ignored, written here from Qt's primitives rather than taken from the
// engine.
QString loose(const QString &text)
{
    QString stripped;
    // Form D splits é into e and a combining accent, which is a nonspacing mark and gets dropped,
    // so RÉSEAU ends up as reseau. Surrogate halves are not marks, so an emoji survives.
    for (QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    return stripped.toCaseFolded();
}

// nullopt: the field sets no condition.
std::optional<bool> textField(const QString &fieldText, const QString &value, bool whole)
{
    const FilterFieldParse parse = FilterParse::parseFieldValues(fieldText);
    if (parse.values.isEmpty())
        return std::nullopt;
    // A single value has no operator and mixed operators yield none either, so both take the or
    // path: for "foo or bar and baz" one hit among three values is enough.
    const bool all = parse.fieldOperator == FilterFieldOperator::And;
    // Start from the neutral value: true lets the first miss decide an and, false lets the first
    // hit decide an or.
    bool result = all;
    for (const QString &v : parse.values) {
        // Every string contains the empty string, so an empty value must be ruled out before the
        // contains test or it would hit every entry.
        const bool hit
            = whole ? loose(value) == loose(v) : (!v.isEmpty() && loose(value).contains(loose(v)));
        result = all ? (result && hit) : (result || hit);
    }
    return result;
}

// Values that are no number are skipped: "42 or abc" asks for 42, and "abc" alone sets no
// condition. The operator plays no part, so "7 and 42" accepts either number.
std::optional<bool> numberField(const QString &fieldText, std::optional<qint64> value, bool hex)
{
    bool any = false;
    bool hit = false;
    for (const QString &v : FilterParse::parseFieldValues(fieldText).values) {
        const auto n = FilterParse::parseNumericFieldValue(v, hex);
        if (!n)
            continue;
        any = true;
        // The sign test must precede the cast: quint64(-1) is 18446744073709551615, a number the
        // generator also writes into fields, so an id of -1 would otherwise match that text.
        hit = hit || (value && *value >= 0 && quint64(*value) == *n);
    }
    if (!any)
        return std::nullopt;
    return hit;
}

// Levels are alternatives among themselves, but every field that sets a condition must hold.
// Fields returning nullopt are passed over rather than counted as true, which keeps them apart
// from a real match at the end.
bool directMatch(const FieldConfig &c, const Entry &e)
{
    std::vector<std::optional<bool>> conditions;
    if (!c.messageTypes.isEmpty()) {
        bool hit = false;
        for (LogLevel level : c.messageTypes)
            hit = hit || e.messageType.toCaseFolded() == rawValue(level).toCaseFolded();
        conditions.push_back(hit);
    }
    conditions.push_back(textField(c.process, e.processImagePath, false));
    conditions.push_back(textField(c.library, e.senderImagePath, false));
    conditions.push_back(numberField(c.pid, e.processID, false));
    conditions.push_back(numberField(c.threadID, e.threadID, false));
    conditions.push_back(textField(c.subsystem, e.subsystem, false));
    conditions.push_back(textField(c.category, e.category, c.categoryWholeWordMatch));
    conditions.push_back(numberField(c.activityID, e.activityIdentifier, true));
    conditions.push_back(textField(c.messageContains, e.eventMessage, false));
    bool any = false;
    for (const auto &condition : conditions) {
        if (!condition)
            continue;
        any = true;
        if (!*condition)
            return false;
    }
    return any; // no condition at all matches nothing
}

// All random choices draw from one engine, so adding, removing or reordering a pick changes every
// entry and filter generated after it.
class Generator {
public:
    explicit Generator(unsigned seed)
        : rng(seed)
    {
    }

    FieldConfig config()
    {
        FieldConfig c;
        // One filter in three gets levels. The loop runs from pick(3) down to 0, giving one to
        // three of them, and the same level may be drawn twice.
        if (chance(3))
            for (int n = pick(3); n >= 0; --n)
                c.messageTypes.append(allLogLevels[std::size_t(pick(5))]);
        QString *texts[] = {&c.process, &c.library, &c.subsystem, &c.category, &c.messageContains};
        for (QString *t : texts) {
            if (chance(3))
                *t = fieldText();
        }
        QString *numbers[] = {&c.pid, &c.threadID, &c.activityID};
        for (QString *t : numbers) {
            if (chance(4))
                *t = numberText();
        }
        // Set independently of the category text, so the flag also occurs with an empty category,
        // where it must not create a condition.
        c.categoryWholeWordMatch = chance(2);
        return c;
    }

    Entry entry()
    {
        Entry e;
        e.messageType = vary(QString(rawValue(allLogLevels[std::size_t(pick(5))])));
        e.eventMessage = textValue();
        e.processImagePath = QStringLiteral("/usr/bin/") + textValue();
        e.senderImagePath = textValue();
        e.subsystem = textValue();
        // Half the categories are a bare word, because the additions made by textValue would leave
        // whole-word equality few chances to hit.
        e.category = chance(2) ? vary(word()) : textValue();
        const auto id = [this]() -> std::optional<qint64> {
            if (chance(4))
                return std::nullopt;
            // The last two ids probe the signed limits: -1 must match no field text, and the
            // maximum equals 9223372036854775807 in numberText.
            static const qint64 ids[] = {0, 7, 31, 42, -1, std::numeric_limits<qint64>::max()};
            return ids[pick(6)];
        };
        e.processID = id();
        e.threadID = id();
        e.activityIdentifier = id();
        return e;
    }

private:
    std::mt19937 rng;

    // The result lies in 0 to n - 1, so n must be at least 1; chance(3) is therefore true once in
    // three draws.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }

    QString word()
    {
        static const char *const words[] = {"com.apple.network", "Network", "réseau", "RÉSEAU",
            "say \"hi\"", "C:\\temp\\", "line\nbreak", "a or b", "Ünïcödé", "😀 emoji", "ß", "x",
            "  padded ", "and", "or", "||", "Couldn’t", "'single'", "%@", "$var", "\\\""};
        return QString::fromUtf8(words[pick(int(std::size(words)))]);
    }

    QString vary(QString text)
    {
        switch (pick(4)) {
        case 0:
            return text.toUpper();
        case 1:
            return text.toLower();
        default:
            return text;
        }
    }

    QString textValue()
    {
        QString t = vary(word());
        if (chance(2))
            t = QStringLiteral("pre ") + t;
        if (chance(2))
            t += QStringLiteral(" post ") + vary(word());
        return t;
    }

    // Escaping quotes and backslashes lets the parser give back the word unchanged. Without the
    // quotes, a word such as "a or b" would be split at its or.
    QString quoted(const QString &v)
    {
        QString out = QStringLiteral("\"");
        for (QChar c : v) {
            if (c == u'"' || c == u'\\')
                out.append(u'\\');
            out.append(c);
        }
        return out + u'"';
    }

    // Joins one to three tokens and draws a separator anew each time, so mixed operators occur.
    // The plain space is no operator and merges its neighbours into one value when they are
    // unquoted.
    QString joined(const std::function<QString()> &token)
    {
        static const char *const separators[] = {" or ", " || ", " and ", " OR ", "||", " "};
        QString text = token();
        for (int n = pick(3); n > 0; --n)
            text += QString::fromLatin1(separators[pick(int(std::size(separators)))]) + token();
        // One text in eight ends in an operator with no value after it, as in "x and ".
        if (chance(8))
            text += QStringLiteral(" and ");
        return text;
    }

    QString fieldText()
    {
        return joined([this] { return chance(2) ? quoted(vary(word())) : vary(word()); });
    }

    QString numberText()
    {
        static const char *const numbers[] = {"42", "7", "0x1F", "31", "-1", "-0", "+7", "abc",
            "9223372036854775807", "18446744073709551615", "0", " 42 "};
        return joined(
            [this] { return QString::fromLatin1(numbers[pick(int(std::size(numbers)))]); });
    }
};

// Compares 600 filters with the same 60 entries, 36,000 verdicts in all, and stops at the first
// difference.
TEST(CompiledPredicateProperty, ParsesValidatesAndMatchesLikeTheFields)
{
    const PredicateKeyTable keys(entryKeys);
    Generator generator(20261218);
    std::vector<Entry> entries;
    for (int i = 0; i < 60; ++i)
        entries.push_back(generator.entry());
    PredicateValueRecord record(keys.size());
    int matched = 0;
    for (int round = 0; round < 600; ++round) {
        const FieldConfig config = generator.config();
        const QString text = compiledPredicate(config);
        QString message;
        const auto predicate = NSPredicateFormatCatcher::predicateWithFormat(text, &message, &keys);
        ASSERT_TRUE(predicate.has_value()) << text.toStdString() << "\n" << message.toStdString();
        ASSERT_FALSE(rawPredicateValidationError(text).has_value()) << text.toStdString();
        for (const Entry &entry : entries) {
            fill(record, keys, entry);
            const bool expected = directMatch(config, entry);
            matched += expected;
            ASSERT_EQ(NSPredicateFormatCatcher::evaluatePredicate(*predicate, record), expected)
                << text.toStdString() << "\nsubsystem: " << entry.subsystem.toStdString()
                << "\ncategory: " << entry.category.toStdString()
                << "\nmessage: " << entry.eventMessage.toStdString();
        }
    }
    // The generator must produce matches as well as misses for the comparison to mean much.
    EXPECT_GT(matched, 200);
}

} // namespace
