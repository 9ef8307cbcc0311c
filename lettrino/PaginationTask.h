// The window's background layout: one run at a time, each on a thread of its own that is joined
// before the next run starts or the window goes. A plain thread rather than Qt's pool, whose
// hand-over of the task the thread checker cannot see.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

class PaginationTask {
 public:
  PaginationTask() = default;
  ~PaginationTask() { waitForFinished(); }
  PaginationTask(const PaginationTask&) = delete;
  PaginationTask& operator=(const PaginationTask&) = delete;

  // Waits for the previous run, then starts body on a new thread.
  void start(std::function<void()> body) {
    waitForFinished();
    running = true;
    worker = std::thread([this, work = std::move(body)] {
      work();
      running = false;
    });
  }
  bool isRunning() const { return running; }
  // Returns once no run is left (at once on the run's own thread).
  void waitForFinished() {
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  }

 private:
  std::atomic<bool> running{false};
  std::thread worker;
};
