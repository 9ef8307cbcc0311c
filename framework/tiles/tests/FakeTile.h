// A fake document and its tile: the tile paints one colour made from its position and the
// document's version, at a settable cost, and can fail, be held mid-render, or fail to be made.
#pragma once

#include <QImage>
#include <QPoint>
#include <QVector>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "framework/tiles/DTile.h"

struct FakeDocument {
    std::atomic<int> version{1};
    // Busy time of one render in microseconds.
    std::atomic<int> costMicros{0};
    std::atomic<int32_t> failWith{0};
    std::atomic<bool> failCreate{false};
    std::atomic<int> renders{0};

    // Held renders wait until released (or 10 s, so a broken test cannot hang).
    void holdRenders() {
        std::lock_guard<std::mutex> hold(lock);
        held = true;
    }
    void releaseRenders() {
        {
            std::lock_guard<std::mutex> hold(lock);
            held = false;
        }
        changed.notify_all();
    }
    // Waits until a render is held; false after 10 s.
    bool waitUntilHolding() {
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::seconds(10), [this] { return holding > 0; });
    }
    QVector<QPoint> renderOrder() {
        std::lock_guard<std::mutex> hold(lock);
        return order;
    }

    // The dirty part each render was given, in render order.
    QVector<QRect> renderRects() {
        std::lock_guard<std::mutex> hold(lock);
        return rects;
    }

    void enter(int x, int y, const QRect& part) {
        std::unique_lock<std::mutex> hold(lock);
        order.append(QPoint(x, y));
        rects.append(part);
        ++holding;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::seconds(10), [this] { return !held; });
        --holding;
    }

    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    int holding = 0;
    QVector<QPoint> order;
    QVector<QRect> rects;
};

inline QRgb fakeColour(int x, int y, int version) {
    return qRgb((x / 8 + version * 71) & 255, (y / 4 + version * 29) & 255, (version * 97 + 11) & 255);
}

inline void spinFor(int micros) {
    if (micros <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (std::chrono::steady_clock::now() < end) {
    }
}

class FakeTile : public DTile {
public:
    FakeTile(int x, int y) : DTile(x, y) {}

    int32_t render(void* bridge) override {
        std::lock_guard<DMutex> hold(mutex);
        auto* document = static_cast<FakeDocument*>(bridge);
        document->enter(x, y, renderRect());
        spinFor(document->costMicros.load());
        const int32_t failure = document->failWith.load();
        if (failure != 0) return failure;
        image->fill(fakeColour(x, y, document->version.load()));
        document->renders.fetch_add(1);
        setRendered();
        emit renderCompleted(this);
        return 0;
    }

    DTile* createTile(int x, int y) override {
        if (creator && creator->failCreate.load()) return nullptr;
        auto* tile = new FakeTile(x, y);
        tile->creator = creator;
        return tile;
    }

    // The colour of the image's first pixel; 0 without image.
    QRgb pixel() {
        std::lock_guard<DMutex> hold(mutex);
        return image ? image->pixel(0, 0) : 0;
    }
    bool hasImage() {
        std::lock_guard<DMutex> hold(mutex);
        return image != nullptr;
    }
    int left() const { return x; }
    int top() const { return y; }

    // The document whose failCreate the prototype obeys; null for none.
    FakeDocument* creator = nullptr;
};
