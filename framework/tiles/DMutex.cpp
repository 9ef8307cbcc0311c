/*
 * Wraps a pthread mutex whose kind is fixed at construction. A thread may take a Recursive one
 * again, with one unlock for each lock; on a NonRecursive one a second lock() by its holder waits
 * forever.
 */
#include "framework/tiles/DMutex.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>

DMutex::DMutex(Kind kind) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes,
                              kind == Recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
    pthread_mutex_init(&handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

DMutex::~DMutex() { pthread_mutex_destroy(&handle); }

void DMutex::lock() {
    // Failing here means a corrupted or destroyed mutex: carrying on would break every guarantee.
    if (pthread_mutex_lock(&handle) != 0) std::abort();
}

void DMutex::unlock() { pthread_mutex_unlock(&handle); }

bool DMutex::try_lock() { return pthread_mutex_trylock(&handle) == 0; }

bool DMutex::tryLock(int milliseconds) {
    if (milliseconds <= 0) return try_lock();
    // pthread_mutex_timedlock measures against the real-time clock.
    timespec deadline;
    // The deadline is absolute, so a retry after EINTR does not lengthen the wait.
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Nanoseconds must stay below one second: 1500 ms added to 0.7 s gives 1 s and 1200000000 ns,
    // carried to 2 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    int result;
    do {
        result = pthread_mutex_timedlock(&handle, &deadline);
    } while (result == EINTR);
    return result == 0;
}
