/*
 * Folds text so that case- and diacritic-insensitive predicates can compare it exactly, and cuts
 * the last component out of a path. foldPredicateTextInto scans for plain ASCII first and hands
 * the whole text to foldNonAscii only when it meets a unit of 0x80 or above. foldPredicateText
 * wraps it and copies the input when folding changes nothing.
 */
#include "filter/predicate/TextFolding.h"

namespace {

QString foldNonAscii(QStringView text, PredicateFold fold)
{
    QString result;
    if ((fold & PredicateFold::Diacritics) != PredicateFold::None) {
        // Form D splits an accented letter into base and mark ("é" becomes "e" and U+0301), so
        // dropping the marks leaves the bare letter.
        const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
        result.reserve(decomposed.size());
        for (QChar c : decomposed) {
            if (c.category() != QChar::Mark_NonSpacing)
                result.append(c);
        }
    } else {
        result = text.toString().normalized(QString::NormalizationForm_C);
    }
    if ((fold & PredicateFold::Case) != PredicateFold::None)
        result = std::move(result).toCaseFolded();
    return result;
}

} // namespace

bool foldPredicateTextInto(QStringView text, PredicateFold fold, QString &out)
{
    if (fold == PredicateFold::None)
        return false;
    // Every entry's fields are folded for every lane that compares them, so plain lower-case
    // ASCII, the common case, costs one pass: up to the first character folding may change.
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    qsizetype first = 0;
    // The 16-bit subtraction wraps, so one comparison finds A to Z: 'A' gives 0 and stops the
    // scan, while 'a' gives 32 and '0' gives 65519.
    while (first < size && chars[first] < 0x80 && char16_t(chars[first] - u'A') >= 26)
        ++first;
    if (first == size)
        return false;
    for (qsizetype i = first; i < size; ++i) {
        if (chars[i] >= 0x80) {
            out = foldNonAscii(text, fold);
            return true;
        }
    }
    // ASCII with an upper-case letter: only case folding changes it.
    if ((fold & PredicateFold::Case) == PredicateFold::None)
        return false;
    out.resize(size);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        dst[i] = QChar((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c);
    }
    return true;
}

QString foldPredicateText(QStringView text, PredicateFold fold)
{
    QString out;
    if (foldPredicateTextInto(text, fold, out))
        return out;
    return text.toString();
}

QStringView lastPathComponentView(QStringView path)
{
    qsizetype end = path.size();
    // Keeps at least one character, so "//" shrinks to "/" and is returned as the root.
    while (end > 1 && path[end - 1] == u'/')
        --end;
    if (end == 1 && path[0] == u'/')
        return path.first(1);
    const QStringView trimmed = path.first(end);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.sliced(slash + 1);
}
