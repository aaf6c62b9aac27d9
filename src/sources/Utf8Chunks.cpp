/*
 * Turns arbitrary pipe chunks into valid UTF-8 by holding back an unfinished last character and
 * replacing invalid sequences in the rest. The caller owns the carry and must pass the same one
 * for each chunk of a pipe, in order.
 */
#include "sources/Utf8Chunks.h"

#include <simdjson.h>

namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

qsizetype incompleteUTF8TailLength(QByteArrayView bytes)
{
    const qsizetype length = bytes.size();
    if (length == 0)
        return 0;
    // A character is at most four bytes, so its lead byte lies within the last four.
    qsizetype position = length - 1;
    int continuations = 0;
    while (continuations < 3 && isContinuation(static_cast<unsigned char>(bytes[position]))) {
        // Only continuation bytes up to the start: there is no lead byte to wait for.
        if (position == 0)
            return 0;
        --position;
        ++continuations;
    }
    const auto lead = static_cast<unsigned char>(bytes[position]);
    qsizetype needed = 0;
    if ((lead & 0xE0) == 0xC0)
        needed = 2;
    else if ((lead & 0xF0) == 0xE0)
        needed = 3;
    else if ((lead & 0xF8) == 0xF0)
        needed = 4;
    else
        return 0;
    const qsizetype present = length - position;
    // For the bytes E2 82 the lead E2 needs 3 and 2 are present, so 2 is returned; with AC added
    // the character is complete and the result is 0.
    return present < needed ? present : 0;
}

QByteArray sanitizedUTF8(const QByteArray &bytes)
{
    if (simdjson::validate_utf8(bytes.constData(), static_cast<size_t>(bytes.size())))
        return bytes;
    return QString::fromUtf8(bytes).toUtf8();
}

QByteArray decodeUTF8Chunk(QByteArrayView chunk, QByteArray &carry)
{
    QByteArray joined;
    if (carry.isEmpty()) {
        joined = chunk.toByteArray();
    } else {
        joined = carry;
        joined.append(chunk);
        carry.clear();
    }
    if (joined.isEmpty())
        return {};
    // The tail is cut off before sanitizing, which would otherwise turn the unfinished character
    // into U+FFFD.
    if (const qsizetype tail = incompleteUTF8TailLength(joined); tail > 0) {
        carry = joined.right(tail);
        joined.chop(tail);
    }
    return sanitizedUTF8(joined);
}

QString trimmedErrorText(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}
