#pragma once

#include <atomic>

/** A control value that one thread writes and another reads: a std::atomic
    whose every load and store uses relaxed order.

    The sound chain's controls are written by whichever thread changes a
    parameter (the message thread, a host's automation thread, the audio thread
    for MIDI) and read by the audio thread once per chunk. Each value stands on
    its own, so relaxed order is enough: a read sees a whole value, old or new,
    never a torn one, and on the platforms we build for it compiles to the same
    plain load and store as a float. Values that belong together are published
    as one value from which the reader derives the rest; a group of these never
    changes as a unit.

    It converts to and from T implicitly so that fields read like the plain
    values they replace; copying reads the value once. Read-modify-write
    operations are deliberately absent: every writer stores a complete value. */
template <typename T> class RelaxedAtomic
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "a control value must never take a lock");

    RelaxedAtomic () noexcept = default;
    RelaxedAtomic (T initial) noexcept
        : value (initial)
    {
    }
    RelaxedAtomic (const RelaxedAtomic& other) noexcept
        : value (other.load ())
    {
    }

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        store (other.load ());
        return *this;
    }
    RelaxedAtomic& operator= (T x) noexcept
    {
        store (x);
        return *this;
    }

    T load () const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T x) noexcept { value.store (x, std::memory_order_relaxed); }
    operator T () const noexcept { return load (); }

private:
    std::atomic<T> value{};
};
