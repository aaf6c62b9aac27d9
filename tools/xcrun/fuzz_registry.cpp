#include "SimRegistry.h"

#include <cstddef>
#include <cstdint>

// Registry text comes from a user-editable file; parsing must never crash, and whatever parses
// must list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (auto registry = quillmere::simrun::parseRegistry(bytes)) {
        (void)quillmere::simrun::listingJson(*registry, true);
        (void)quillmere::simrun::listingText(*registry, false);
        for (const auto &d : registry->devices)
            (void)registry->find(d.udid);
    }
    return 0;
}
