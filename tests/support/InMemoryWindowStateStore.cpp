/*
 * Documents live in a map keyed by the UUID text of their file ID, which gives the listings their
 * order. Saving stamps a copy, logs it and then stores it through the same path tests use to seed
 * documents, while a set error ends a save or removal before the map is touched.
 */
#include "support/InMemoryWindowStateStore.h"

void InMemoryWindowStateStore::put(const WindowState &document, const std::optional<QUuid> &fileID)
{
    // With a different `fileID` the document is found under that ID, not under the one it carries.
    const QUuid id = fileID.value_or(document.id);
    documents[DocumentFolder::uuidText(id)] = StoredWindowState{id, document};
}

bool InMemoryWindowStateStore::contains(const QUuid &id) const
{
    return documents.contains(DocumentFolder::uuidText(id));
}

std::optional<WindowState> InMemoryWindowStateStore::load(const QUuid &id) const
{
    const auto found = documents.find(DocumentFolder::uuidText(id));
    if (found == documents.end())
        return std::nullopt;
    return found->second.document;
}

QList<StoredWindowState> InMemoryWindowStateStore::loadStored() const
{
    ++listings;
    QList<StoredWindowState> all;
    for (const auto &[key, stored] : documents)
        all.append(stored);
    return all;
}

QList<QUuid> InMemoryWindowStateStore::storedWindowIDs() const
{
    QList<QUuid> ids;
    for (const auto &[key, stored] : documents)
        ids.append(stored.fileID);
    return ids;
}

std::expected<void, StoreError> InMemoryWindowStateStore::save(const WindowState &document)
{
    // The hook runs before the error is read, so it can make this very save fail by setting
    // `saveError`.
    if (onSave)
        onSave();
    if (saveError) {
        ++failedSaves;
        return std::unexpected(*saveError);
    }
    WindowState copy = document;
    copy.updatedAt = clock();
    savedVersions.append(copy);
    put(copy);
    return {};
}

std::expected<void, StoreError> InMemoryWindowStateStore::remove(const QUuid &id)
{
    removedIDs.append(id);
    if (removeError)
        return std::unexpected(*removeError);
    // Removing an ID with no document erases nothing and still succeeds.
    documents.erase(DocumentFolder::uuidText(id));
    return {};
}
