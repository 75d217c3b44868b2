// Test doubles for the pixel-buffer tests: a rendered item that counts its
// live instances and a container that records what its items tell it.
#pragma once

#include "ZebRenderedItem.h"
#include "ZebSmartRenderedItemVector.h"

#include <atomic>
#include <ostream>
#include <stdexcept>
#include <vector>

// Construction and copying raise the live count and destruction lowers it, so a test can tell from
// the difference whether items were leaked.
class CountingItem : public ZebRenderedItem {
public:
    explicit CountingItem(ZebEmbeddedRenderedItemContainer* owner = nullptr, int id = 0)
        : ZebRenderedItem(owner), m_id(id) {
        ++live;
    }
    // VxcRefCount is a virtual base, so this class has to initialise it. Starting it afresh gives
    // the copy its own reference count.
    CountingItem(const CountingItem& other)
        : VxcRefCount<VxcMutex>(), ZebRenderedItem(other), m_id(other.m_id) {
        ++live;
    }
    ~CountingItem() override { --live; }
    void compute() override {}
    void printBoundingBox(std::ostream& out) const override {
        // A negative id makes printing fail on purpose.
        if (m_id < 0)
            throw std::runtime_error("bad box");
        out << "[" << m_id << "]";
    }

    static inline std::atomic<int> live = 0;

private:
    int m_id;
};

class RecordingContainer : public ZebEmbeddedRenderedItemContainer {
public:
    // Records the item before it may throw, so a failed discard still shows in the list.
    void discardReference(ZebRenderedItem* item) override {
        discarded.push_back(item);
        if (failDiscard)
            throw std::runtime_error("discard failed");
    }
    ZebConnectionPoint* owner() const override { return nullptr; }
    void print(std::ostream&) const override {}

    std::vector<ZebRenderedItem*> discarded;
    bool failDiscard = false;
};
