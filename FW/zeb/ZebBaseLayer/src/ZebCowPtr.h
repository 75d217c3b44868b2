// The handle to a shared copy-on-write representation. The representation's
// first member is its holder count, changed only by interlocked operations;
// users detach (copy before a change) themselves when the count is above 1.
//
//   struct Rep { LONG holders = 0; ... };      // first member
//   ZebCowPtr<Rep> p(new Rep);                 // holders == 1
//   if (p.holders() > 1) p = new Rep(*p);      // detach before a change
#pragma once

#include <windows.h>

#include <utility>

template <class Rep> class ZebCowPtr {
public:
    // Holds `rep` (adding one holder) when it is not null.
    explicit ZebCowPtr(Rep* rep = nullptr) : m_rep(rep) { acquire(m_rep); }
    ZebCowPtr(const ZebCowPtr& other) : m_rep(other.m_rep) { acquire(m_rep); }
    ~ZebCowPtr() { drop(std::exchange(m_rep, nullptr)); }

    // Nothing when `rep` is already held; else holds the new one first, then
    // drops the old one, destroying it when that was its last holder.
    ZebCowPtr& operator=(Rep* rep) {
        if (rep == m_rep)
            return *this;
        acquire(rep);
        drop(std::exchange(m_rep, rep));
        return *this;
    }
    ZebCowPtr& operator=(const ZebCowPtr& other) { return *this = other.m_rep; }

    Rep* get() const { return m_rep; }
    Rep* operator->() const { return m_rep; }
    Rep& operator*() const { return *m_rep; }
    // The representation's holder count (0 when null).
    LONG holders() const { return m_rep ? __atomic_load_n(&m_rep->holders, __ATOMIC_ACQUIRE) : 0; }

private:
    static void acquire(Rep* rep) {
        if (rep)
            InterlockedIncrement(&rep->holders);
    }
    static void drop(Rep* rep) {
        if (rep && InterlockedDecrement(&rep->holders) == 0)
            delete rep;
    }

    Rep* m_rep;
};
