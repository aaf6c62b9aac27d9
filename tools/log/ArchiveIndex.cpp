/*
 * Keeps the outcome of reading an archive on disk, so that a later run can load it instead of
 * reading the archive again. saveIndex lays the fields out through Writer and ends with a hash of
 * all the bytes before it; loadIndex checks that hash first, then takes the fields back through
 * Reader in the same order. The two must therefore change together, along with formatVersion.
 * Failure is silent on both sides: loading gives nothing, and saving leaves any earlier index as
 * it was.
 */
#include "ArchiveIndex.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere::logtool {

namespace {

// Bumped whenever what an index says, or how a file is checked, changes: an index of another
// version is never read.
constexpr char magic[8] = {'Q', 'M', 'A', 'I', 'D', 'X', '0', '1'};
constexpr std::uint32_t formatVersion = 1;
// No archive needs more points than this; a count beyond it is a damaged file.
constexpr std::uint64_t pointLimit = std::uint64_t(1) << 32;

// Gives both the checksum of an index and its file name, so a change here makes existing indexes
// unreadable and also impossible to find.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL)
{
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

class Writer {
public:
    template <typename T> void put(T value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        // The value's bytes go out as they lie in memory, in the machine's byte order and with no
        // type mark, so Reader must ask for the same types in the same order.
        out.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void text(std::string_view s)
    {
        // The length goes first as 64 bits: "abc" takes 8 + 3 = 11 bytes.
        put<std::uint64_t>(s.size());
        out.append(s);
    }
    std::string out;
};

class Reader {
public:
    explicit Reader(std::string_view in)
        : in(in)
    {
    }
    template <typename T> bool get(T &value)
    {
        // Too few bytes left changes neither the value nor the position.
        if (in.size() < sizeof value)
            return false;
        std::memcpy(&value, in.data(), sizeof value);
        in.remove_prefix(sizeof value);
        return true;
    }
    bool text(std::string &s)
    {
        std::uint64_t n = 0;
        // The length is compared with what is left before anything is cut, so a damaged one fails
        // here. The length itself is already consumed by then, so a caller has to give up rather
        // than retry.
        if (!get(n) || n > in.size())
            return false;
        s.assign(in.substr(0, n));
        in.remove_prefix(n);
        return true;
    }
    std::string_view in;
};

void putIdentity(Writer &w, const FileIdentity &id)
{
    w.put(id.device);
    w.put(id.inode);
    w.put(id.size);
    w.put(id.modifiedNs);
    w.put(id.changedNs);
}

bool getIdentity(Reader &r, FileIdentity &id)
{
    return r.get(id.device) && r.get(id.inode) && r.get(id.size) && r.get(id.modifiedNs)
        && r.get(id.changedNs);
}

std::string indexPath(const std::string &folder, const std::string &archive)
{
    char name[40];
    // Two paths with the same hash would share a file name; loadIndex tells them apart by the path
    // stored inside.
    std::snprintf(
        name, sizeof name, "%016llx.index", static_cast<unsigned long long>(fnv1a(archive)));
    return folder + "/" + name;
}

bool readWhole(const std::string &path, std::string &out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 bytes before the expected size means the file became shorter meanwhile,
            // which counts as failure.
            ok = n > 0;
            got += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

bool makeFolders(const std::string &path)
{
    // Makes each parent before its child: for "/a/b" the first round makes "/a", the second finds
    // no further slash and makes "/a/b" whole, and the loop ends.
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = path.find('/', slash + 1);
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> indexFolder()
{
    const char *cache = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (cache && cache[0] == '/') {
        base = cache;
    } else if (const char *home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return std::nullopt;
    }
    return base + "/quillmere/archive-index";
}

std::optional<ArchiveIndex> loadIndex(const std::string &path, const FileIdentity &identity)
{
    const auto folder = indexFolder();
    std::string bytes;
    if (!folder || !readWhole(indexPath(*folder, path), bytes))
        return std::nullopt;
    // At least 16 bytes, the magic and the checksum, must be there, or the subtraction for the
    // body below would wrap around.
    if (bytes.size() < sizeof magic + sizeof(std::uint64_t)
        || std::memcmp(bytes.data(), magic, sizeof magic) != 0)
        return std::nullopt;
    const std::string_view body(bytes.data(), bytes.size() - sizeof(std::uint64_t));
    std::uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + body.size(), sizeof sum);
    if (sum != fnv1a(body))
        return std::nullopt;

    Reader r(body.substr(sizeof magic));
    ArchiveIndex index;
    std::uint32_t version = 0;
    std::uint8_t failed = 0;
    std::uint64_t count = 0;
    if (!r.get(version) || version != formatVersion || !r.text(index.path)
        || !getIdentity(r, index.identity) || !r.get(index.checkedEnd) || !r.get(failed))
        return std::nullopt;
    // A failure must be present exactly when checking stopped early. For a file of 1000 bytes,
    // checkedEnd 400 needs the failed flag set and checkedEnd 1000 needs it clear.
    if (index.path != path || !(index.identity == identity) || index.checkedEnd > identity.size
        || (failed != 0) != (index.checkedEnd < identity.size))
        return std::nullopt;
    if (failed) {
        Failure f;
        std::int32_t status = 0;
        if (!r.get(status) || !r.text(f.message))
            return std::nullopt;
        f.status = status;
        index.failure = f;
    }
    // Each point is three 8-byte fields, so 2 points must leave exactly 48 bytes. The limit is
    // tested first so that the product cannot overflow, and both tests come before the resize,
    // which keeps its size in line with the bytes really read.
    if (!r.get(count) || count > pointLimit || r.in.size() != count * 24)
        return std::nullopt;
    index.points.resize(static_cast<std::size_t>(count));
    std::uint64_t previous = 0;
    for (auto &p : index.points) {
        // These reads cannot run short, since the remaining size was matched to the count above.
        r.get(p.micros);
        r.get(p.offset);
        r.get(p.linesBefore);
        // Equal offsets pass, but a step back or a point at or past checkedEnd rejects the whole
        // index.
        if (p.offset < previous || p.offset >= index.checkedEnd)
            return std::nullopt;
        previous = p.offset;
    }
    return index;
}

void saveIndex(const ArchiveIndex &index)
{
    // Worked out once per process, so later saves neither make the folders again nor retry after a
    // failure.
    static const auto folder = [] {
        auto f = indexFolder();
        return f && makeFolders(*f) ? f : std::nullopt;
    }();
    if (!folder)
        return;
    Writer w;
    w.out.append(magic, sizeof magic);
    w.put(formatVersion);
    w.text(index.path);
    putIdentity(w, index.identity);
    w.put(index.checkedEnd);
    w.put<std::uint8_t>(index.failure ? 1 : 0);
    if (index.failure) {
        w.put<std::int32_t>(index.failure->status);
        w.text(index.failure->message);
    }
    w.put<std::uint64_t>(index.points.size());
    for (const auto &p : index.points) {
        w.put(p.micros);
        w.put(p.offset);
        w.put(p.linesBefore);
    }
    // The hash is computed before put appends it, so it covers everything from the magic to the
    // last point.
    w.put(fnv1a(w.out));

    // Every writer has its own temporary file; the rename puts one whole index in place.
    const std::string target = indexPath(*folder, index.path);
    static unsigned serial = 0;
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d-%u.partial", static_cast<int>(::getpid()), ++serial);
    const std::string temporary = target + suffix;
    const int fd
        = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < w.out.size()) {
        const ssize_t n = ::write(fd, w.out.data() + written, w.out.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // The close comes first in the expression so that it runs even after a failed write, and its
    // own error also stops the rename.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0)
        ::unlink(temporary.c_str());
}

} // namespace quillmere::logtool
