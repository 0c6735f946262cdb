// The history list over a full history (200 entries, 46 of them locked and sealed, 20 of them 1 MiB
// images): filtering for one keystroke, the list built and painted for the first time, and the
// repaint after a keystroke.
#include "NoisePng.h"
#include "core/Scheduler.h"
#include "history/ClipboardItem.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "panel/ClipboardListState.h"
#include "panel/ClipboardListView.h"
#include "panel/ClipboardToolbar.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/linux/SecretServiceKeychain.h"

#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace korvalt {
namespace {

constexpr int entries = 200;
constexpr int images = 20;
constexpr int locked = 46;

struct FullHistory {
    FullHistory()
    {
        EncryptionManager::shared().setKeychain(&keychain);
        QList<ClipboardItem> items;
        const QByteArray png = bench::noisePng(QSize(600, 440));
        for (int entry = 0; entry < entries; ++entry) {
            if (entry % (entries / images) == 0) {
                items.append(ClipboardItem::makeImage(png));
            } else {
                ClipboardItem item = ClipboardItem::makeText(
                    QStringLiteral("entry %1: the quick brown fox jumps over the lazy dog").arg(entry));
                // Every fourth text entry from the second on: 46 of them, never an image's place.
                if (entry % 4 == 1 && entry / 4 < locked) {
                    item.locked = true;
                    item.encryptContents();
                }
                items.append(item);
            }
        }
        store.replaceAll(items);
    }
    ~FullHistory() { EncryptionManager::shared().setKeychain(nullptr); }

    platform::FakeKeychain keychain;
    QTemporaryDir dir;
    Store store {dir.filePath(QStringLiteral("history.json"))};
    platform::FakePasteboard pasteboard;
};

FullHistory &history()
{
    static FullHistory shared;
    return shared;
}

void BM_FilterOneKeystroke(benchmark::State &state)
{
    const QList<ClipboardItem> &items = history().store.items();
    for (auto _ : state)
        benchmark::DoNotOptimize(filteredItems(items, ClipboardItem::Kind::all, QStringLiteral("fox 1")));
    state.SetLabel("200 entries, 46 locked");
}
BENCHMARK(BM_FilterOneKeystroke)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The same keystroke over a history with 46 locked entries whose key is in the session's keyring,
// as the program runs: a search that opened locked entries would pay one keyring read for each.
void BM_FilterOneKeystrokeSessionKeyring(benchmark::State &state)
{
    platform::SecretServiceKeychain keychain;
    EncryptionManager::shared().setKeychain(&keychain);
    QList<ClipboardItem> items;
    for (int entry = 0; entry < entries; ++entry) {
        items.append(ClipboardItem::makeText(
            QStringLiteral("entry %1: the quick brown fox jumps over the lazy dog").arg(entry)));
        if (entry % (entries / locked) == 0 && entry / (entries / locked) < locked) {
            items.last().locked = true;
            items.last().encryptContents();
        }
    }
    if (std::any_of(
            items.cbegin(), items.cend(), [](const ClipboardItem &item) { return item.locked && !item.isEncrypted; }))
        state.SkipWithError("no Secret Service to measure");
    for (auto _ : state) {
        if (!state.error_occurred())
            benchmark::DoNotOptimize(filteredItems(items, ClipboardItem::Kind::all, QStringLiteral("fox 1")));
    }
    state.SetLabel("200 entries, 46 locked, session keyring");
    EncryptionManager::shared().setKeychain(&history().keychain);
}
BENCHMARK(BM_FilterOneKeystrokeSessionKeyring)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_FirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        ClipboardListView view({history().store, history().pasteboard, Scheduler::main()}, {});
        view.resize(420, 560);
        view.show();
        benchmark::DoNotOptimize(view.grab());
    }
    state.SetLabel("build and paint, 200 entries with 46 locked and 20 images of 1 MiB");
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_KeystrokeRepaint(benchmark::State &state)
{
    ClipboardListView view({history().store, history().pasteboard, Scheduler::main()}, {});
    view.resize(420, 560);
    view.show();
    view.grab();
    bool typed = false;
    for (auto _ : state) {
        // One character typed or erased: the filter, the rows and one paint.
        view.toolbar()->searchField()->setText(typed ? QString() : QStringLiteral("e"));
        typed = !typed;
        benchmark::DoNotOptimize(view.grab());
    }
    state.SetLabel("200 entries with 46 locked and 20 images of 1 MiB");
}
BENCHMARK(BM_KeystrokeRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
} // namespace korvalt
