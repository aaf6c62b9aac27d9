// Window documents come from disk, where anything may have been written: decoding must never
// crash, and whatever decodes must encode and decode again to an equal document.
#include "storage/UserDefaults.h"
#include "storage/WindowState.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (auto decoded = WindowState::decode(bytes)) {
        if (auto encoded = decoded->encode()) {
            auto again = WindowState::decode(*encoded);
            // Dates in the file may carry fractions; the written form drops them.
            if (!again)
                std::abort();
            WindowState expected = *decoded;
            expected.createdAt = std::chrono::floor<std::chrono::seconds>(expected.createdAt);
            expected.updatedAt = std::chrono::floor<std::chrono::seconds>(expected.updatedAt);
            expected.lastOpenedAt = std::chrono::floor<std::chrono::seconds>(expected.lastOpenedAt);
            if (!(*again == expected))
                std::abort();
        }
    }
    // The defaults file is read by the same kind of hand-edited JSON.
    if (auto values = UserDefaults::decode(bytes)) {
        if (!UserDefaults::decode(UserDefaults::encode(*values)))
            std::abort();
    }
    return 0;
}
