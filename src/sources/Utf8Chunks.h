#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Incremental UTF-8 decoding of pipe chunks. A chunk may end inside a multi-byte character; its
// incomplete tail is carried to the next chunk, so a character is never split. The text is
// returned as UTF-8 bytes (the form the entry parser reads) and is always valid UTF-8: every
// invalid sequence is replaced by U+FFFD.

// The number of bytes at the end of `bytes` that start a character not yet complete; 0 when
// the data ends on a character boundary or with bytes that no further byte could complete.
qsizetype incompleteUTF8TailLength(QByteArrayView bytes);

// Joins `carry` and `chunk`, keeps an incomplete character at the end in `carry` and returns the
// rest as valid UTF-8.
QByteArray decodeUTF8Chunk(QByteArrayView chunk, QByteArray &carry);

// `bytes` as valid UTF-8, every invalid sequence replaced by U+FFFD. Returns the bytes unchanged
// (without copying) when they are valid already.
QByteArray sanitizedUTF8(const QByteArray &bytes);

// Error text of a child: decoded with replacement characters, never dropped, and trimmed of
// blanks and line breaks at both ends.
QString trimmedErrorText(const QByteArray &bytes);
