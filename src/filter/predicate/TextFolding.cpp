#include "filter/predicate/TextFolding.h"

namespace {

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool hasAsciiUpper(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            return true;
    }
    return false;
}

QString foldNonAscii(QStringView text, PredicateFold fold)
{
    QString result;
    if ((fold & PredicateFold::Diacritics) != PredicateFold::None) {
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
    if (isAscii(text)) {
        if ((fold & PredicateFold::Case) == PredicateFold::None || !hasAsciiUpper(text))
            return false;
        out.resize(text.size());
        QChar *dst = out.data();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            dst[i] = QChar((c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c);
        }
        return true;
    }
    out = foldNonAscii(text, fold);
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
    while (end > 1 && path[end - 1] == u'/')
        --end;
    if (end == 1 && path[0] == u'/')
        return path.first(1);
    const QStringView trimmed = path.first(end);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.sliced(slash + 1);
}
