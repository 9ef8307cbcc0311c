// What the tile machinery costs beside the drawing itself: tiles per second of a 600 × 300 tile
// of fixed CPU cost with 1, 2 and 4 renderers drawing at once, next to the same tile's bare cost
// called directly; and the time from invalidateArea on the GUI thread to the tile's refreshed
// pixmap, beyond the tile's own cost.
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "framework/tiles/DThreadedTileRenderer.h"
#include "framework/tiles/DTile.h"

namespace {

constexpr int kTileWidth = 600;
constexpr int kTileHeight = 300;
// Tiles each renderer draws per round: a 3 × 3 screenful.
constexpr int kTilesPerRenderer = 9;

// Counts finished renders so a waiting thread can sleep instead of polling.
struct RenderCount {
    void add() {
        {
            std::lock_guard<std::mutex> hold(lock);
            ++count;
        }
        changed.notify_all();
    }
    void waitFor(long target) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return count >= target; });
    }
    long value() {
        std::lock_guard<std::mutex> hold(lock);
        return count;
    }
    std::mutex lock;
    std::condition_variable changed;
    long count = 0;
};

// A tile whose drawing is a fixed amount of work: every pixel computed from its position.
class CostTile : public DTile {
public:
    CostTile(int x, int y) : DTile(x, y) {}

    int32_t render(void* bridge) override {
        std::lock_guard<DMutex> hold(mutex);
        draw();
        setRendered();
        emit renderCompleted(this);
        if (bridge) static_cast<RenderCount*>(bridge)->add();
        return 0;
    }
    DTile* createTile(int x, int y) override { return new CostTile(x, y); }

    void draw() {
        for (int row = 0; row < height; ++row) {
            auto* line = reinterpret_cast<QRgb*>(image->scanLine(row));
            for (int column = 0; column < width; ++column) {
                const unsigned v = unsigned(x + column) * 2654435761u ^ unsigned(y + row) * 40503u;
                line[column] = 0xff000000u | (v >> 8);
            }
        }
    }
};

// The bare cost of one tile in seconds, measured once per run.
double bareTileSeconds() {
    static const double seconds = [] {
        CostTile tile(0, 0);
        tile.Init(kTileWidth, kTileHeight);
        tile.draw();
        constexpr int kRounds = 30;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kRounds; ++i) tile.draw();
        return double(clock.nsecsElapsed()) / 1e9 / kRounds;
    }();
    return seconds;
}

void BM_BareTileCost(benchmark::State& state) {
    CostTile tile(0, 0);
    tile.Init(kTileWidth, kTileHeight);
    for (auto _ : state) {
        tile.draw();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareTileCost)->Unit(benchmark::kMillisecond);

// One renderer with its tiles laid out and drawn once.
struct Lane {
    Lane() : renderer(&count, kTileWidth, kTileHeight, 15) {
        renderer.setPrototypeTile(new CostTile(0, 0));
        renderer.RenderArea(QRect(0, 0, 3 * kTileWidth, 3 * kTileHeight));
        renderer.start();
        count.waitFor(kTilesPerRenderer);
    }
    ~Lane() {
        renderer.stop();
        renderer.wait();
        renderer.setPrototypeTile(nullptr);
    }
    RenderCount count;
    DThreadedTileRenderer renderer;
};

void BM_TilesPerSecond(benchmark::State& state) {
    const int renderers = int(state.range(0));
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int i = 0; i < renderers; ++i) lanes.push_back(std::make_unique<Lane>());
    for (auto _ : state) {
        std::vector<long> targets;
        for (auto& lane : lanes) {
            targets.push_back(lane->count.value() + kTilesPerRenderer);
            lane->renderer.tileCache()->invalidateArea(0, 0, 3 * kTileWidth, 3 * kTileHeight);
        }
        for (size_t i = 0; i < lanes.size(); ++i) lanes[i]->count.waitFor(targets[i]);
    }
    state.SetItemsProcessed(state.iterations() * renderers * kTilesPerRenderer);
    // Tiles per second the same renderers would reach with no cost beyond the drawing.
    state.counters["bare_tiles_per_s"] = renderers / bareTileSeconds();
    QCoreApplication::processEvents();  // drop the queued signals of the drawn tiles
}
BENCHMARK(BM_TilesPerSecond)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// From invalidateArea on the GUI thread until the tile's item holds the new pixmap.
void BM_InvalidateToPixmap(benchmark::State& state) {
    RenderCount count;
    DThreadedTileRenderer renderer(&count, kTileWidth, kTileHeight, 15);
    QGraphicsScene scene;
    bool shown = false;
    QObject::connect(&renderer, &DThreadedTileRenderer::renderCompleted, &scene, [&](DTile*) {
        if (renderer.tileCache()->showNextTile(&scene)) shown = true;
    });
    renderer.setPrototypeTile(new CostTile(0, 0));
    renderer.RenderArea(QRect(0, 0, 1, 1));
    renderer.start();
    count.waitFor(1);
    while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        shown = false;
        renderer.tileCache()->invalidateArea(0, 0, 1, 1);
        while (!shown) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const double perRound = double(clock.nsecsElapsed()) / 1e9 / double(state.iterations());
    state.counters["beyond_tile_ms"] = (perRound - bareTileSeconds()) * 1e3;
    renderer.stop();
    renderer.wait();
    renderer.setPrototypeTile(nullptr);
}
BENCHMARK(BM_InvalidateToPixmap)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
