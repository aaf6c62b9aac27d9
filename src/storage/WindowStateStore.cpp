/*
 * Answers queries about window documents, picks free names for them and keeps them as files in one
 * folder. The base class builds every query on loadStored(), then filters, sorts or collects names
 * in memory, so a subclass supplies just the storage primitives. On disk, a load runs from the
 * folder's bytes through WindowState::decode, and a save runs back through encode. A picked name
 * is not reserved: it counts as taken only once a document bearing it has been saved.
 */
#include "storage/WindowStateStore.h"

#include "storage/StoragePaths.h"
#include "storage/WindowNames.h"

#include <QCollator>
#include <QDir>
#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <thread>

Q_LOGGING_CATEGORY(lcWindowStore, "quillmere.storage")

namespace {

// Takes the list by value, so the fresh result of loadAll() is moved in, thinned in place and
// moved out again. Listing order survives.
template <typename Predicate>
QList<WindowState> keep(QList<WindowState> documents, Predicate predicate)
{
    documents.removeIf([&](const WindowState &d) { return !predicate(d); });
    return documents;
}

template <typename MakeName>
QString firstFree(const QSet<QString> &taken, qint64 start, MakeName makeName)
{
    // The loop has no upper bound. It ends because `taken` is finite, which holds only while
    // makeName gives a different name for each n. With 1, 2 and 4 taken and start 1, the result is
    // the name for 3.
    for (qint64 n = start;; ++n) {
        QString candidate = makeName(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QSet<QString> namesOf(
    const QList<WindowState> &documents, bool saved, const std::optional<QUuid> &leaveOut)
{
    QSet<QString> names;
    for (const WindowState &d : documents) {
        // Saved and unsaved windows have separate name spaces, so the same name may occur once in
        // each without a clash. Leaving out a window's own ID lets it keep its present name when a
        // name is picked for it.
        if (d.isSavedLayout == saved && (!leaveOut || d.id != *leaveOut))
            names.insert(d.name);
    }
    return names;
}

} // namespace

QList<WindowState> WindowStateStoreProtocol::loadAll() const
{
    QList<WindowState> documents;
    // The temporary list lives until the loop ends, so its documents can be moved out rather than
    // copied.
    for (StoredWindowState &stored : loadStored())
        documents.append(std::move(stored.document));
    return documents;
}

QList<WindowState> WindowStateStoreProtocol::windowsOpenAtQuit() const
{
    return keep(loadAll(), [](const WindowState &d) { return d.wasOpenAtQuit; });
}

QList<WindowState> WindowStateStoreProtocol::recentSavedLayouts(qsizetype limit) const
{
    auto saved = keep(loadAll(), [](const WindowState &d) { return d.isSavedLayout; });
    std::stable_sort(saved.begin(), saved.end(),
        [](const WindowState &a, const WindowState &b) { return a.lastOpenedAt > b.lastOpenedAt; });
    // A limit at or above the count leaves the list whole. A negative one is raised to 0 because
    // resize needs a size that is not negative: -1 gives an empty list.
    if (limit < saved.size())
        saved.resize(std::max<qsizetype>(limit, 0));
    return saved;
}

QList<WindowState> WindowStateStoreProtocol::savedLayoutsByName() const
{
    auto saved = keep(loadAll(), [](const WindowState &d) { return d.isSavedLayout; });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(saved.begin(), saved.end(), [&](const WindowState &a, const WindowState &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return saved;
}

std::expected<void, StoreError> WindowStateStoreProtocol::removeAll(const QList<QUuid> &ids)
{
    std::expected<void, StoreError> result;
    for (const QUuid &id : ids) {
        // The remove runs in the initialiser, before the condition is tested, so it happens for
        // each ID even after a failure. Testing `result` as well keeps a later error from
        // replacing the first.
        if (auto removed = remove(id); !removed && result)
            result = std::move(removed);
    }
    return result;
}

void WindowStateStoreProtocol::purgeStaleWindows()
{
    QList<QUuid> stale;
    for (const StoredWindowState &stored : loadStored()) {
        if (!stored.document.isSavedLayout && !stored.document.wasOpenAtQuit)
            stale.append(stored.fileID);
    }
    (void)removeAll(stale);
}

void WindowStateStoreProtocol::renameLegacyUntitledWindows()
{
    for (StoredWindowState &stored : loadStored()) {
        WindowState &d = stored.document;
        if (d.isSavedLayout || d.id != stored.fileID)
            continue;
        // The number is carried over as it stands, so a suffix of 7 becomes untitledName(7) with
        // no search for a free number.
        if (const auto n = numericNameSuffix(d.name, WindowNames::legacyUntitledPrefix)) {
            d.name = WindowNames::untitledName(*n);
            (void)save(d);
        }
    }
}

QSet<QString> WindowStateStoreProtocol::windowNames(const std::optional<QUuid> &leaveOut) const
{
    return namesOf(loadAll(), false, leaveOut);
}

QSet<QString> WindowStateStoreProtocol::savedLayoutNames(const std::optional<QUuid> &leaveOut) const
{
    return namesOf(loadAll(), true, leaveOut);
}

QString WindowStateStoreProtocol::nextUntitledName(const std::optional<QUuid> &leaveOut) const
{
    return firstFree(windowNames(leaveOut), 1, WindowNames::untitledName);
}

QString WindowStateStoreProtocol::nextSavedLayoutName(
    qint64 start, const std::optional<QUuid> &leaveOut) const
{
    return firstFree(savedLayoutNames(leaveOut), std::max<qint64>(start, 1),
        [](qint64 n) { return WindowNames::savedWindowPrefix + QString::number(n); });
}

QString WindowStateStoreProtocol::duplicateName(
    const QString &base, const std::optional<QUuid> &leaveOut) const
{
    return firstFree(
        windowNames(leaveOut), 1, [&base](qint64 n) { return duplicateWindowName(base, n); });
}

WindowStateStore::WindowStateStore(QString folderPath, Clock clock)
    : folder(std::move(folderPath))
    , clock(std::move(clock))
{
    // An empty path stands for a store without a folder, so nothing is created for it.
    if (!folder.path().isEmpty())
        QDir().mkpath(folder.path());
}

std::unique_ptr<WindowStateStore> WindowStateStore::inApplicationSupport(
    const std::optional<QString> &root, Clock clock)
{
    if (!root || root->isEmpty())
        return std::make_unique<WindowStateStore>(QString(), std::move(clock));
    const QDir base(*root);
    // The constructor creates the new folder first, so it is in place before the older documents
    // are copied into it.
    auto store = std::make_unique<WindowStateStore>(
        base.filePath(QStringLiteral("co.brindlework.quillmere/sessions")), std::move(clock));
    store->folder.copyFromOlderFolder(
        base.filePath(QStringLiteral("com.brindleworkco.quillmerre/sessions")));
    return store;
}

WindowStateStore &WindowStateStore::shared()
{
    // Built on the first call and kept until the process exits. The reference handed out therefore
    // stays valid between calls.
    static const std::unique_ptr<WindowStateStore> store
        = inApplicationSupport(StoragePaths::applicationSupportDirectory());
    return *store;
}

std::optional<WindowState> WindowStateStore::load(const QUuid &id) const
{
    // A failed read gives no document and no log line, so asking for a window that was never saved
    // is quiet. Bytes that do not decode are logged.
    const auto bytes = folder.read(id);
    if (!bytes)
        return std::nullopt;
    auto document = WindowState::decode(*bytes);
    if (!document) {
        qCWarning(lcWindowStore) << "Skipping the window document of" << id << ":"
                                 << document.error();
        return std::nullopt;
    }
    return std::move(*document);
}

QList<StoredWindowState> WindowStateStore::loadStored(QList<LoadFailure> &failures) const
{
    const std::vector<DocumentFolder::Entry> entries = folder.list();
    // One slot per entry is made up front. Each index is handled by a single thread, so the slots
    // need no lock, and the vector must not be resized while workers run.
    std::vector<std::expected<WindowState, QString>> results(entries.size());
    auto decodeOne = [&](size_t i) {
        const auto bytes = DocumentFolder::readFile(entries[i].filePath);
        results[i] = bytes ? WindowState::decode(*bytes) : std::unexpected(bytes.error());
    };
    // Reading and decoding every document is the launch's longest wait on the main thread, so
    // the files are shared out among a few threads; the caller still waits for all of them and
    // gets them in listing order. Decoding touches no shared mutable state.
    const size_t threads = std::min<size_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 8, entries.size() / 16});
    if (threads <= 1) {
        for (size_t i = 0; i < entries.size(); ++i)
            decodeOne(i);
    } else {
        // Each increment claims one index, so a thread that meets a slow file does not hold up the
        // rest. It is declared before the workers, so it outlives them.
        std::atomic<size_t> next = 0;
        // Leaving this block destroys the jthreads, which joins them. Only then are the results
        // complete and fit to be read below.
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (size_t t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (size_t i = next++; i < entries.size(); i = next++)
                    decodeOne(i);
            });
        }
    }

    QList<StoredWindowState> documents;
    documents.reserve(qsizetype(entries.size()));
    // Walking the slots by index restores listing order, whatever order the workers finished in.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (results[i])
            documents.append({entries[i].id, std::move(*results[i])});
        else
            failures.append({entries[i].filePath, results[i].error()});
    }
    return documents;
}

QList<StoredWindowState> WindowStateStore::loadStored() const
{
    QList<LoadFailure> failures;
    QList<StoredWindowState> documents = loadStored(failures);
    for (const LoadFailure &failure : failures)
        qCWarning(lcWindowStore).noquote()
            << "Skipping the window document" << failure.filePath << ":" << failure.reason;
    return documents;
}

QList<QUuid> WindowStateStore::storedWindowIDs() const
{
    QList<QUuid> ids;
    for (const DocumentFolder::Entry &entry : folder.list())
        ids.append(entry.id);
    return ids;
}

std::expected<void, StoreError> WindowStateStore::save(const WindowState &document)
{
    WindowState copy = document;
    copy.updatedAt = clock();
    // Encoding comes before the write, so a document that cannot be encoded leaves its file as it
    // was.
    auto bytes = copy.encode();
    if (!bytes)
        return std::unexpected(StoreError{StoreError::Kind::encoding, bytes.error()});
    return folder.write(copy.id, *bytes);
}

std::expected<void, StoreError> WindowStateStore::remove(const QUuid &id)
{
    return folder.remove(id);
}

std::expected<void, StoreError> WindowStateStore::removeAll(const QList<QUuid> &ids)
{
    return folder.removeAll(ids);
}
