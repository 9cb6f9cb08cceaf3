#pragma once
// std::mutex where the standard library has threads. mingw's win32 thread
// model (GCC 12) has neither std::mutex nor std::thread: what is built with
// it runs one thread, and a lock that does nothing serves it.
#include <mutex>

#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define LEXITALLY_NO_THREADS 1
#endif

namespace host {

#if defined(LEXITALLY_NO_THREADS)
struct Mutex {
    void lock() {}
    void unlock() {}
};
#else
using Mutex = std::mutex;
#endif

} // namespace host
