// Predicate text comes from users and saved documents: parsing, validating and evaluating any
// input must neither crash nor hang.
#include "filter/PredicateText.h"
#include "filter/RawPredicateValidator.h"
#include "filter/predicate/NSPredicateFormatCatcher.h"

#include <cstddef>
#include <cstdint>

namespace {

// The position of a name is the slot number that makeRecord writes to, for example 0 for subsystem
// and 5 for processID, so reordering this list means changing the indexes there too.
const PredicateKeyTable &fuzzKeys()
{
    static const PredicateKeyTable keys(
        {"subsystem", "category", "eventMessage", "processImagePath", "messageType", "processID",
            "threadID", "activityIdentifier", "volatile", "traceIdentifier"});
    return keys;
}

// The sparse form leaves more slots unset, so evaluation also meets missing values; slot 7 is
// unset in both forms.
PredicateValueRecord makeRecord(bool sparse)
{
    PredicateValueRecord r(fuzzKeys().size());
    r.setText(0, QStringLiteral("com.apple.Network"));
    r.setText(2, QStringLiteral("Café résumé: Couldn’t connect to \"edge\" 😀"));
    r.setText(3, QStringLiteral("/usr/libexec/Safari/"));
    r.setText(4, QStringLiteral("Error"));
    r.setInt(5, 42);
    if (!sparse) {
        r.setText(1, QString());
        // A negative number here and the largest unsigned one in slot 9 exercise comparisons
        // across signedness.
        r.setInt(6, -1);
        r.setBool(8, true);
        r.setUInt(9, 18446744073709551615ULL);
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Bounds the work of one run; 4096 bytes still pass.
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString message;
    const auto predicate
        = NSPredicateFormatCatcher::predicateWithFormat(text, &message, &fuzzKeys());
    if (predicate) {
        // Built once and reused, as the records do not depend on the input.
        static const PredicateValueRecord full = makeRecord(false);
        static const PredicateValueRecord sparse = makeRecord(true);
        NSPredicateFormatCatcher::evaluatePredicate(*predicate, full);
        NSPredicateFormatCatcher::evaluatePredicate(*predicate, sparse);
    } else if (message.isEmpty()) {
        __builtin_trap(); // a failed parse must always say why
    }
    // These run even when parsing failed, since they must cope with any text.
    rawPredicateValidationError(text);
    numericFieldTextOperatorKey(text);
    normalizedRawPredicate(text);
    return 0;
}
