#include "platform/process.h"

#include <csignal>
#include <cstdint>
#include <ctime>
#include <thread>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#endif

#include "platform/files.h"

void process_start()
{
    // Before anything is opened, so that no data file can become a console stream.
    file_guard_standard_streams();
    // A closed pipe or a lost terminal shows as a failed write, which ends the run cleanly.
    std::signal(SIGPIPE, SIG_IGN);
    // A save that reaches a file-size limit must fail with an error, not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

void process_prefer_large_pages(void* start, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Only whole large pages inside the range can be one.
    constexpr std::uintptr_t large = std::uintptr_t{2} << 20;
    auto address = reinterpret_cast<std::uintptr_t>(start);
    std::uintptr_t from = (address + large - 1) & ~(large - 1);
    std::uintptr_t to = (address + bytes) & ~(large - 1);
    if (to > from) {
        (void)madvise(static_cast<unsigned char*>(start) + (from - address), to - from, MADV_HUGEPAGE);
    }
#else
    (void)start;
    (void)bytes;
#endif
}

int process_processors()
{
#if defined(__linux__)
    // Only those the process is allowed on count: a run confined to one gets no helpers.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        return count > 0 ? count : 1;
    }
#endif
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? static_cast<int>(count) : 1;
}

std::uint32_t process_random()
{
    std::uint32_t value = 0;
    if (getentropy(&value, sizeof value) == 0) {
        return value;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^ (static_cast<std::uint32_t>(getpid()) << 16);
}
