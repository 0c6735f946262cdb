#pragma once

#include "history/HistoryTestSupport.h"
#include "history/Store.h"

#include <QTemporaryDir>

#include <memory>

namespace korvalt::test {

// A store of its own in a temporary folder, sealed under an in-memory keyring.
struct StoreFixture {
    StoreFixture() { store->replaceAll({}); }

    // Puts the entries in as the history, newest first.
    void setHistory(QList<ClipboardItem> items) { store->replaceAll(std::move(items)); }

    KeychainScope keyring;
    QTemporaryDir dir;
    std::unique_ptr<Store> store = std::make_unique<Store>(dir.filePath(QStringLiteral("history.json")));
};

inline ClipboardItem lockedText(const QString &text)
{
    ClipboardItem item = ClipboardItem::makeText(text);
    item.locked = true;
    item.encryptContents();
    return item;
}

inline QList<ClipboardItem> texts(std::initializer_list<const char *> contents)
{
    QList<ClipboardItem> items;
    for (const char *content : contents)
        items.append(ClipboardItem::makeText(QString::fromUtf8(content)));
    return items;
}

} // namespace korvalt::test
