// Capture on the real X server: how long a copy made by another process takes to become an entry,
// and what an idle poll costs. Run inside scripts/with-session with QT_QPA_PLATFORM=xcb.
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "integration/PasteboardWatcher.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/x11/QtPasteboard.h"
#include "platform/x11/X11Workspace.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace korvalt;

namespace {

// The shared encryption service uses an in-memory keyring while the scope lasts.
struct KeychainScope {
    KeychainScope() { EncryptionManager::shared().setKeychain(&keychain); }
    ~KeychainScope() { EncryptionManager::shared().setKeychain(nullptr); }
    platform::FakeKeychain keychain;
};

// Forwards to the real pasteboard and counts the reads that go past the change count.
class CountingPasteboard final : public platform::Pasteboard {
public:
    explicit CountingPasteboard(platform::Pasteboard &real)
        : m_real(real)
    {
    }
    qint64 changeCount() const override { return m_real.changeCount(); }
    bool announcesChanges() const override { return m_real.announcesChanges(); }
    void setChangeHandler(ChangeHandler changed) override { m_real.setChangeHandler(std::move(changed)); }
    std::optional<platform::PasteboardContent> readContent(std::chrono::milliseconds wait, LateContent late) override
    {
        ++reads;
        return m_real.readContent(wait, std::move(late));
    }
    void clearContents() override { m_real.clearContents(); }
    void setString(const QString &text, Offer offer) override { m_real.setString(text, offer); }
    void writeImage(const QImage &image, Offer offer) override { m_real.writeImage(image, offer); }
    void writeFileURL(const QUrl &url, Offer offer) override { m_real.writeFileURL(url, offer); }

    int reads = 0;

private:
    platform::Pasteboard &m_real;
};

void waitFor(const std::function<bool()> &condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

void idle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// From the X server's announcement of another process's copy to the entry in the store.
void BM_CaptureLatency(benchmark::State &state)
{
    const KeychainScope keys;
    QTemporaryDir folder;
    platform::x11::QtPasteboard pasteboard;
    platform::x11::X11Workspace workspace;
    Store store {folder.filePath("history.json")};
    PasteboardWatcher watcher(store, pasteboard, workspace);
    watcher.start();

    // Copies land at phases spread evenly over the poll interval, in random order, as a user's copies
    // fall anywhere between two polls; the xclip start-up adds its own jitter.
    std::vector<int> phases;
    phases.reserve(std::size_t(state.max_iterations));
    for (benchmark::IterationCount i = 0; i < state.max_iterations; ++i)
        phases.push_back(int(i * 250 / state.max_iterations));
    std::shuffle(phases.begin(), phases.end(), *QRandomGenerator::global());

    // Both moments are taken where they happen: the X server's announcement as Qt delivers it, the
    // entry as the store reports it. A poll still working through the previous owner's departure
    // can read the new owner's content before its announcement arrives; such a copy counts from
    // the start of its xclip, an upper bound.
    QElapsedTimer clock;
    clock.start();
    qint64 announcedAt = -1;
    qint64 capturedAt = -1;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
        if (capturedAt < 0)
            announcedAt = clock.nsecsElapsed(); // the last one before the capture is the copy's own
    });
    QObject::connect(&store, &Store::rowsChanged, [&] { capturedAt = clock.nsecsElapsed(); });

    std::vector<double> latencies;
    int copy = 0;
    for (auto _ : state) {
        idle(phases[copy]);
        const qint64 spawnedAt = clock.nsecsElapsed();
        announcedAt = capturedAt = -1;
        const QString text = QStringLiteral("copy number %1").arg(++copy);
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-quiet", "-selection", "clipboard", "-i"});
        xclip.write(text.toUtf8());
        xclip.closeWriteChannel();
        waitFor([&] { return capturedAt >= 0 && store.items().first()._text == text; });
        const double seconds = double(capturedAt - (announcedAt >= 0 ? announcedAt : spawnedAt)) / 1e9;
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000.0);
        xclip.kill();
        xclip.waitForFinished();
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["min_ms"] = latencies.front();
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["max_ms"] = latencies.back();
}
BENCHMARK(BM_CaptureLatency)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// A poll that finds the change count unchanged; no clipboard read may happen.
void BM_IdlePoll(benchmark::State &state)
{
    const KeychainScope keys;
    QTemporaryDir folder;
    platform::x11::QtPasteboard real;
    CountingPasteboard pasteboard(real);
    platform::x11::X11Workspace workspace;
    Store store {folder.filePath("history.json")};
    PasteboardWatcher watcher(store, pasteboard, workspace);
    for (auto _ : state)
        watcher.check();
    state.counters["clipboard_reads"] = pasteboard.reads;
}
BENCHMARK(BM_IdlePoll);

// The code heuristic over a 60 MiB multi-line text that it cannot decide early (fewer than two
// keyword probes in it), one text shape per argument.
void BM_ClassifyLargeText(benchmark::State &state)
{
    static const char *const lines[] = {
        "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n",
        "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\n",
        "0123456789 abcdefghij klmnopqrst uvwxyz ABCDEFGHIJ KLMNOPQRST UVWXYZ 0123456789 abcdefghij\n",
        "the thread then there\n",
    };
    const QString line = QString::fromLatin1(lines[state.range(0)]);
    const qsizetype size = qsizetype {60} * 1024 * 1024;
    QString text;
    text.reserve(size + line.size());
    while (text.size() < size)
        text += line;
    for (auto _ : state)
        benchmark::DoNotOptimize(PasteboardWatcher::looksLikeCode(text));
}
BENCHMARK(BM_ClassifyLargeText)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
