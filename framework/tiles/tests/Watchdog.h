// Ends the test program when a test runs past its time: a lost wake-up fails at once instead of
// hanging the whole test run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class Watchdog {
public:
    Watchdog(const std::string& what, int seconds) : guard([this, what, seconds] {
        std::unique_lock<std::mutex> hold(lock);
        if (!done.wait_for(hold, std::chrono::seconds(seconds), [this] { return finished; })) {
            std::fprintf(stderr, "watchdog: %s still running after %d s\n", what.c_str(), seconds);
            std::abort();
        }
    }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> hold(lock);
            finished = true;
        }
        done.notify_all();
        guard.join();
    }

private:
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread guard;
};
