// Small transforms and connection points for the transform-graph tests: a
// transform that counts its live instances, set-ups and render hooks, plain
// input and output points and an alias point.
#pragma once

#include "ZebAliasConnectionPoint.h"
#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebTransform.h"
#include "ZebTransformAggregate.h"

#include "ZebError.h"

#include <string>
#include <typeinfo>
#include <vector>

// Every test point carries the same (absent) kind of stream data.
inline const std::type_info& zebTestStreamDataType() {
    return typeid(int);
}

// Both an input and an output: what an aggregate exposes.
class ZebTestAlias final : public ZebInputConnectionPoint,
                           public ZebOutputConnectionPoint,
                           public ZebAliasConnectionPoint {
public:
    explicit ZebTestAlias(const std::string& name)
        : ZebConnectionPoint(name), ZebInputConnectionPoint(name), ZebOutputConnectionPoint(name) {}
    ZebTestAlias* clone() const override { return new ZebTestAlias(name()); }
    ZebTestAlias* create(const std::string& name) const override { return new ZebTestAlias(name); }
    ZebTestAlias* createAlias(const std::string& name) const override {
        return new ZebTestAlias(name);
    }
    const std::type_info& streamDataType() const override { return zebTestStreamDataType(); }
    bool isStatusOK() override { return ZebInputConnectionPoint::isStatusOK(); }
    void invalidate(bool reset) override {
        ZebInputConnectionPoint::invalidate(reset);
        ZebOutputConnectionPoint::invalidate(reset);
    }
};

class ZebTestInput final : public ZebInputConnectionPoint {
public:
    explicit ZebTestInput(const std::string& name)
        : ZebConnectionPoint(name), ZebInputConnectionPoint(name) {}
    ZebTestInput* clone() const override { return new ZebTestInput(name()); }
    ZebTestInput* create(const std::string& name) const override { return new ZebTestInput(name); }
    ZebInputConnectionPoint* createAlias(const std::string& name) const override {
        return new ZebTestAlias(name);
    }
    const std::type_info& streamDataType() const override { return zebTestStreamDataType(); }
};

// Records the status its owner settles; carries no stream data.
class ZebTestOutput final : public ZebOutputConnectionPoint {
public:
    explicit ZebTestOutput(const std::string& name)
        : ZebConnectionPoint(name), ZebOutputConnectionPoint(name) {}
    ZebTestOutput* create(const std::string& name) const override {
        return new ZebTestOutput(name);
    }
    ZebOutputConnectionPoint* createAlias(const std::string& name) const override {
        return new ZebTestAlias(name);
    }
    const std::type_info& streamDataType() const override { return zebTestStreamDataType(); }
    void setStatusOK(bool good) override {
        if (refuseStatus)
            throw ZebError(4, "no stream data", "ZebTransformTestSupport.h", 3);
        lastStatus = good ? 1 : 0;
        ++statusCalls;
    }
    void setStatusBad(const VxcError&) override { setStatusOK(false); }

    int lastStatus = -1;
    int statusCalls = 0;
    bool refuseStatus = false; // as an output without stream data does
};

class ZebTestTransform : public virtual ZebTransform {
public:
    enum class Setup { Good, ThrowVxc, ThrowOther, AskInputs };

    // Live instances of the class, for leak and double-delete checks.
    static int& live() {
        static int count = 0;
        return count;
    }
    // Render-thread hook calls, "<label>:<hook>:<thread>:<kind>".
    static std::vector<std::string>& hookLog() {
        static std::vector<std::string> log;
        return log;
    }

    // `inputs` inputs "in0", "in1", ... and `outputs` outputs "out", "out1", ...
    explicit ZebTestTransform(const std::string& label, int inputs = 0, int outputs = 0) {
        ++live();
        setLabel(label);
        for (int i = 0; i < inputs; ++i)
            addConnectionPoint(
                static_cast<ZebInputConnectionPoint*>(new ZebTestInput("in" + std::to_string(i))));
        for (int i = 0; i < outputs; ++i)
            addConnectionPoint(static_cast<ZebOutputConnectionPoint*>(
                new ZebTestOutput(i == 0 ? "out" : "out" + std::to_string(i))));
    }
    ZebTestTransform(const ZebTestTransform& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), setup(other.setup), joins(other.joins) {
        ++live();
    }
    ~ZebTestTransform() override { --live(); }

    ZebTransformPtr clone() const override { return ZebTransformPtr(new ZebTestTransform(*this)); }

    // AskInputs: good when every connected upstream transform is good.
    void setupTransform() override {
        ++setupCalls;
        switch (setup) {
        case Setup::Good:
            setStatusOK();
            return;
        case Setup::ThrowVxc:
            throw ZebError(7, "the setup broke", "ZebTransformTestSupport.h", 1);
        case Setup::ThrowOther:
            throw 42;
        case Setup::AskInputs:
            break;
        }
        bool good = true;
        for (int i = 0; i < numInputs(); ++i) {
            ZebOutputConnectionPoint* upstream = getInputCP(i)->getUpstreamCP(true);
            if (upstream && upstream->owner() && !upstream->owner()->isStatusOK())
                good = false;
        }
        if (good)
            setStatusOK();
        else
            setStatusBad(ZebError(9, "bad input", "ZebTransformTestSupport.h", 2));
    }

    void renderThreadStarting(DWORD threadId, int32_t threadKind,
                              ZebTransformJoinList& joinList) override {
        log("starting", threadId, threadKind);
        if (joins)
            joinList.emplace_back(this);
    }
    void renderThreadFinished(DWORD threadId, int32_t threadKind) override {
        log("finished", threadId, threadKind);
    }

    Setup setup = Setup::Good;
    bool joins = false;
    int setupCalls = 0;

private:
    void log(const char* hook, DWORD threadId, int32_t threadKind) {
        hookLog().push_back(label() + ":" + hook + ":" + std::to_string(threadId) + ":" +
                            std::to_string(threadKind));
    }
};

using ZebTestTransformPtr = VxcSmartPtr<ZebTestTransform>;

// A test transform that is also an aggregate, so that alias connections
// between it and the transforms placed in it are legal.
class ZebTestAggregate final : public ZebTestTransform, public ZebTransformAggregate {
public:
    explicit ZebTestAggregate(const std::string& label) : ZebTestTransform(label) {}
    // Places `inner` in this aggregate.
    void contain(ZebTransform* inner) { inner->setContainingAggregateForTesting(this); }
};

// Connects `to`'s input `input` to `from`'s output `output`.
inline void zebConnect(ZebTransform* from, ZebTransform* to, int input = 0, int output = 0) {
    to->getInputCP(input)->connect(from->getOutputCP(output));
}
