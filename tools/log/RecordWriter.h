#pragma once

#include "LogRecord.h"
#include "TimeText.h"

#include <string>

namespace quillmere::logtool {

// Appends JSON string content with control characters, quotes and backslashes escaped and
// invalid UTF-8 replaced by U+FFFD, so every entry stays on one line and is valid JSON.
void appendJsonString(std::string &out, std::string_view text);

struct WriteOptions {
    bool withSource = false;
};

// Serialises one record as one ndjson line (ending in "\n").
class RecordSerializer {
public:
    explicit RecordSerializer(WriteOptions options)
        : options(options)
    {
    }
    void append(std::string &out, const LogRecord &record);

private:
    WriteOptions options;
    LocalTimeFormatter time;
};

// Buffered standard output. Lines are written when 64 KiB have gathered and whenever the
// producer has caught up (flush()), so a live line reaches the reader promptly while a
// firehose is written in large pieces. A closed reader ends the process quietly.
class OutputBuffer {
public:
    explicit OutputBuffer(int fd = 1)
        : fd(fd)
    {
        buffer.reserve(threshold * 2);
    }
    ~OutputBuffer() { flush(); }
    OutputBuffer(const OutputBuffer &) = delete;
    OutputBuffer &operator=(const OutputBuffer &) = delete;

    std::string &data() { return buffer; }
    void lineAdded()
    {
        if (buffer.size() >= threshold)
            flush();
    }
    void flush();

    static constexpr std::size_t threshold = 64 * 1024;

private:
    int fd;
    std::string buffer;
};

} // namespace quillmere::logtool
