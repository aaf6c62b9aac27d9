// Any bytes as one ndjson line: the parse must never crash, read out of bounds or leak, and an
// entry it gives must satisfy the entry's invariants and text forms.

#include "model/LogEvent.h"
#include "model/TimestampText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char *>(data), size);
    const auto entry = LogEvent::fromNdjsonLine(line);
    if (!entry)
        return 0;
    // An id always holds the hyphen between trace and mach texts.
    if (!entry->id.contains(u'-'))
        std::abort();
    for (TimestampFormat format : allTimestampFormats)
        (void)entry->searchText(format);
    (void)entry->predicateDictionary();
    (void)entry->sourceLabel();
    (void)entry->copyLineText();
    // The same text parsed again gives the same entry, up to a generated trace ID.
    const auto again = LogEvent::fromNdjsonLine(line);
    if (!again || again->timestamp != entry->timestamp
        || again->eventMessage != entry->eventMessage)
        std::abort();
    return 0;
}
