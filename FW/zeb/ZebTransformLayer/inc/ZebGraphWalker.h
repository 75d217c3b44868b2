// Enumerates the transforms of a graph in dependency order: each transform
// after every transform upstream of it, the subtree of input 0 before that
// of input 1, each transform once.
//
//   for (ZebGraphWalker walk(sink, true, true); walk.current(); walk.advance())
//       visit(walk.current());
#pragma once

#include <list>
#include <set>

class ZebTransform;

class ZebGraphWalker {
public:
    // With `includeDownstream` the walk covers the whole connected graph, not
    // only what lies upstream of `start`.
    ZebGraphWalker(ZebTransform* start, bool followAliases, bool includeDownstream);
    ZebGraphWalker(const ZebGraphWalker&) = delete;
    ZebGraphWalker& operator=(const ZebGraphWalker&) = delete;

    // The transform produced; null at the end.
    ZebTransform* current() const { return m_current; }
    void advance();
    // Whether a cycle was met; the transform closing it is produced at once.
    bool isCyclic() const { return m_cyclic; }

private:
    ZebTransform* m_current = nullptr;
    bool m_followAliases;
    bool m_includeDownstream;
    bool m_cyclic = false;
    std::list<ZebTransform*> m_work;
    std::set<ZebTransform*> m_produced;
};
