// The history panel's rows: building and painting one row for an ordinary and a huge text entry,
// making one image's thumbnail, and transforming a large text.
#include "NoisePng.h"
#include "core/Scheduler.h"
#include "history/ClipboardItem.h"
#include "panel/ClipboardCard.h"
#include "panel/TextTransform.h"
#include "panel/ThumbnailLoader.h"
#include "platform/fake/FakeFileIcons.h"
#include "platform/fake/FakeSharePicker.h"

#include <QPixmap>

#include <benchmark/benchmark.h>

#include <random>

namespace korvalt {
namespace {

constexpr int rowWidth = 440;

QString letters(qsizetype size)
{
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> letter('a', 'z');
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = (i % 80 == 79) ? QChar(u'\n') : QChar(letter(random));
    return text;
}

struct Services {
    platform::FakeSharePicker picker;
    platform::FakeFileIcons icons;
    ThumbnailLoader thumbnails;
    ClipboardCard::Services services() { return {&Scheduler::main(), &picker, &icons, &thumbnails}; }
};

// Builds a row, lays it out for the panel's width and paints it once.
void buildAndPaint(const ClipboardItem &item, bool expanded, Services &services)
{
    ClipboardCard card(item, false, {}, services.services());
    card.setExpanded(expanded);
    card.resize(rowWidth, card.heightForWidth(rowWidth));
    QPixmap target(card.size());
    card.render(&target);
    benchmark::DoNotOptimize(target);
}

void BM_RowForText(benchmark::State &state)
{
    Services services;
    const ClipboardItem item = ClipboardItem::makeText(letters(state.range(0)));
    const bool expanded = state.range(1) != 0;
    for (auto _ : state)
        buildAndPaint(item, expanded, services);
    state.SetLabel(expanded ? "expanded" : "collapsed");
}
BENCHMARK(BM_RowForText)
    ->ArgsProduct({{1024, qsizetype {64} * 1024 * 1024}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_Thumbnail(benchmark::State &state)
{
    const QByteArray png = bench::noisePng(QSize(580, 580));
    for (auto _ : state)
        benchmark::DoNotOptimize(ThumbnailLoader::make(png));
    state.SetLabel(QStringLiteral("%1 KB PNG").arg(png.size() / 1024).toStdString());
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_Transform(benchmark::State &state)
{
    const auto transform = static_cast<TextTransform>(state.range(0));
    const QString text = letters(qsizetype {1024} * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(apply(transform, text));
    state.SetLabel(rawValue(transform).toStdString() + " of 1 MiB");
}
BENCHMARK(BM_Transform)
    ->DenseRange(0, int(allTextTransforms.size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace
} // namespace korvalt
