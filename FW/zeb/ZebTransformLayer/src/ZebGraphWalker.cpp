/*
 * Produces the transforms of a graph one at a time, with those upstream ahead of the ones they
 * feed. The work list and the set of produced transforms last between calls to advance, while the
 * path used to notice cycles is rebuilt in each call.
 */
#include "ZebGraphWalker.h"

#include "ZebDownstreamInputWalker.h"
#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebTransform.h"

#include <algorithm>

ZebGraphWalker::ZebGraphWalker(ZebTransform* start, bool followAliases, bool includeDownstream)
    : m_followAliases(followAliases), m_includeDownstream(includeDownstream) {
    if (start)
        m_work.push_back(start);
    advance();
}

void ZebGraphWalker::advance() {
    // Done before m_current is cleared, because the downstream owners are found from the transform
    // just produced.
    if (m_includeDownstream && m_current) {
        for (ZebDownstreamInputWalker inputs(m_current, m_followAliases); !inputs.done();
             inputs.advance()) {
            if (ZebTransform* owner = inputs.current()->owner())
                m_work.push_back(owner);
        }
    }
    m_current = nullptr;
    std::list<ZebTransform*> path;
    ZebTransform* found = nullptr;
    while (!found) {
        while (!m_work.empty() && m_produced.count(m_work.front()))
            m_work.pop_front();
        if (m_work.empty())
            return;
        ZebTransform* candidate = m_work.front();
        // Meeting a transform again on the path of this call means it feeds itself, so it is
        // produced anyway to break the cycle.
        if (std::find(path.begin(), path.end(), candidate) != path.end()) {
            m_cyclic = true;
            found = candidate;
            break;
        }
        path.push_front(candidate);
        // Counting down leaves input 0 at the front. If C reads A on input 0 and B on input 1, the
        // list becomes A, B, C, and they come out in that order.
        for (int32_t i = candidate->numInputs() - 1; i >= 0; --i) {
            ZebOutputConnectionPoint* upstream =
                candidate->getInputCP(i)->getUpstreamCP(m_followAliases);
            if (upstream && upstream->owner() && !m_produced.count(upstream->owner()))
                m_work.push_front(upstream->owner());
        }
        // Nothing was pushed ahead of the candidate, so nothing upstream is still waiting.
        if (m_work.front() == candidate)
            found = candidate;
    }
    m_current = found;
    m_work.pop_front();
    m_produced.insert(found);
}
