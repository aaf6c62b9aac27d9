#pragma once

#include "storage/WindowStateStore.h"

#include <QList>

#include <functional>
#include <map>

// A window document store held in memory, for tests of the window session and the coordinator.
// It lists documents in the order of their UUID text, as the real store lists its files, keeps
// every saved version, counts every attempt, and can be told to fail saves or removals or to act
// while it writes.
class InMemoryWindowStateStore final : public WindowStateStoreProtocol {
public:
    explicit InMemoryWindowStateStore(Clock clock = IsoDate::now)
        : clock(std::move(clock))
    {
    }

    // Puts a document in as it is, without touching its update date; `fileID` stands for the
    // name of the file it would be read from (the document's own ID unless given).
    void put(const WindowState &document, const std::optional<QUuid> &fileID = std::nullopt);
    bool contains(const QUuid &id) const;

    std::optional<WindowState> load(const QUuid &id) const override;
    QList<StoredWindowState> loadStored() const override;
    QList<QUuid> storedWindowIDs() const override;
    std::expected<void, StoreError> save(const WindowState &document) override;
    std::expected<void, StoreError> remove(const QUuid &id) override;

    // When set, save (or remove) fails with this error and leaves the documents as they were.
    std::optional<StoreError> saveError;
    std::optional<StoreError> removeError;

    // Every document passed to a successful save, as written (with its update date).
    QList<WindowState> savedVersions;
    // Every ID passed to remove, whether or not it had a document.
    QList<QUuid> removedIDs;
    int failedSaves = 0;
    // How often every document was read (each listing of the store reads them all).
    mutable int listings = 0;
    // Runs at the start of every save, before it succeeds or fails.
    std::function<void()> onSave;

    // Every save and every removal asked for, whether or not it succeeded.
    int saveCount() const { return int(savedVersions.size()) + failedSaves; }
    int deleteCount() const { return int(removedIDs.size()); }

private:
    Clock clock;
    std::map<QString, StoredWindowState> documents;
};
