#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::logtool {

// Cuts text that arrives in pieces into lines. Each byte is looked at once for a line end,
// however many pieces a long line arrives in, so assembling a line costs time linear in its
// length.
class LineAssembler {
public:
    void append(const char *data, std::size_t size)
    {
        // Dropping the lines already handed out moves only the unfinished one.
        if (consumed > 0) {
            buffer.erase(0, consumed);
            searched -= consumed;
            consumed = 0;
        }
        buffer.append(data, size);
    }

    // The next complete line without its line feed; valid until the next call.
    std::optional<std::string_view> next()
    {
        const std::size_t from = std::max(consumed, searched);
        const void *found = std::memchr(buffer.data() + from, '\n', buffer.size() - from);
        if (!found) {
            examined += buffer.size() - from;
            searched = buffer.size();
            return std::nullopt;
        }
        const auto end = static_cast<std::size_t>(static_cast<const char *>(found) - buffer.data());
        examined += end + 1 - from;
        const std::string_view line(buffer.data() + consumed, end - consumed);
        consumed = end + 1;
        searched = consumed;
        return line;
    }

    // Forgets everything, for text that starts over.
    void clear()
    {
        buffer.clear();
        consumed = 0;
        searched = 0;
    }

    // How many bytes were looked at for line ends so far: the measure of the work done.
    std::size_t examinedBytes() const { return examined; }

private:
    std::string buffer;
    std::size_t consumed = 0; // bytes of the lines handed out
    std::size_t searched = 0; // bytes known to hold no line end after `consumed`
    std::size_t examined = 0;
};

} // namespace quillmere::logtool
