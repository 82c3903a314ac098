#include "SharedFileLock.h"

#include "core/SystemFileLock.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

/** How long a wait for another process's lock sleeps between tries: short
    at first, then at most this, so a lock given up is taken again soon. */
constexpr auto firstRetryPause = std::chrono::milliseconds (1);
constexpr auto longestRetryPause = std::chrono::milliseconds (8);
} // namespace

/** The process's one state for a lock file: which thread holds it and how
    often it entered, and the system lock that the holding thread took. Only
    the holding thread touches systemLock. */
struct SharedFileLock::State
{
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;
    SystemFileLock systemLock;
};

std::shared_ptr<SharedFileLock::State> SharedFileLock::stateFor (const juce::File& file)
{
    static std::mutex registryMutex;
    static std::map<juce::String, std::weak_ptr<State>> registry;

    const std::lock_guard<std::mutex> guard (registryMutex);

    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase (it) : std::next (it);

    auto& entry = registry[file.getFullPathName()];
    auto existing = entry.lock();

    if (existing != nullptr)
        return existing;

    auto created = std::make_shared<State>();
    entry = created;
    return created;
}

SharedFileLock::SharedFileLock (const juce::File& lockFileToUse)
    : lockFile (lockFileToUse), state (stateFor (lockFileToUse))
{
}

SharedFileLock::~SharedFileLock() = default;

bool SharedFileLock::enter (int timeoutMilliseconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMilliseconds));
    const auto self = std::this_thread::get_id();
    auto& s = *state;

    {
        std::unique_lock<std::mutex> lock (s.mutex);

        if (s.depth > 0 && s.owner == self)
        {
            ++s.depth;
            return true;
        }

        if (! s.released.wait_until (lock, deadline, [&s] { return s.depth == 0; }))
            return false;

        s.owner = self;
        s.depth = 1;
    }

    // The first hold in this process: the other processes' turn is the file's lock.
    for (auto pause = firstRetryPause;; pause = std::min (pause * 2, longestRetryPause))
    {
        const auto result = s.systemLock.tryLock (lockFile);

        if (result == SystemFileLock::Result::locked)
            return true;

        const auto now = Clock::now();

        if (result == SystemFileLock::Result::unusable || now >= deadline)
            break;

        std::this_thread::sleep_for (std::min<Clock::duration> (pause, deadline - now));
    }

    {
        const std::lock_guard<std::mutex> lock (s.mutex);
        s.owner = {};
        s.depth = 0;
    }

    s.released.notify_one();
    return false;
}

void SharedFileLock::exit()
{
    auto& s = *state;

    {
        const std::lock_guard<std::mutex> lock (s.mutex);

        if (s.depth <= 0 || s.owner != std::this_thread::get_id())
        {
            jassertfalse; // exit() without a matching enter() on this thread
            return;
        }

        if (--s.depth > 0)
            return;

        s.systemLock.unlock();
        s.owner = {};
    }

    s.released.notify_one();
}
