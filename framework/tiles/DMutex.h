// A mutex built straight on POSIX threads, for the locks the tile renderer shares between threads.
//
// The renderer's locks are plain pthread mutexes rather than QMutex because a contended QMutex
// (and std::timed_mutex::try_lock_for) is invisible to ThreadSanitizer as Debian builds them; a
// pthread mutex is seen, so the thread-safety tests check what really runs. DMutex is Lockable:
// std::lock_guard, std::unique_lock and std::condition_variable_any take it.
#pragma once

#include <pthread.h>

class DMutex {
public:
    enum Kind { NonRecursive, Recursive };

    explicit DMutex(Kind kind = NonRecursive);
    ~DMutex();
    DMutex(const DMutex&) = delete;
    DMutex& operator=(const DMutex&) = delete;

    void lock();
    void unlock();
    // Takes the lock without waiting; true when it is now held.
    bool try_lock();
    // Waits at most milliseconds for the lock; true when it is now held.
    bool tryLock(int milliseconds);

private:
    pthread_mutex_t handle;
};
