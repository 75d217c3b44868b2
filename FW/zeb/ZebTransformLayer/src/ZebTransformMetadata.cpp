// Metadata propagation: a request for metadata names travels upstream from
// the transform asked; each transform answers what it knows and passes the
// rest on through its inputs, the answers collected as toolkit values.
#include "ZebTransform.h"

#include "ZebInputConnectionPoint.h"
#include "ZebOutputConnectionPoint.h"
#include "ZebTransformAggregate.h"

#include "MdkFactoryRegistry.h"
#include "MdkMetadata.h"

#include "VxString.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Clears the metadata flag of every input of an aggregate and gives each its
// old value back on leaving, also when the inner propagation throws.
class ZebMetadataFlagsCleared {
public:
    ZebMetadataFlagsCleared(const ZebTransform& aggregate, bool active) {
        if (!active)
            return;
        for (int32_t i = 0; i < aggregate.numInputs(); ++i) {
            ZebInputConnectionPoint* input = aggregate.getInputCP(i);
            m_saved.emplace_back(input, input->propagatesMetadataFlag());
            input->setPropagatesMetadata(false);
        }
    }
    ZebMetadataFlagsCleared(const ZebMetadataFlagsCleared&) = delete;
    ZebMetadataFlagsCleared& operator=(const ZebMetadataFlagsCleared&) = delete;
    ~ZebMetadataFlagsCleared() {
        for (const auto& [input, flag] : m_saved)
            input->setPropagatesMetadata(flag);
    }

private:
    std::vector<std::pair<ZebInputConnectionPoint*, bool>> m_saved;
};

// Marks a transform as taking part in the propagation under way, so that a
// cycle in the graph ends instead of recursing without end.
class ZebMetadataVisit {
public:
    // Leaving clears the flag whatever it was before, so a caller must test it first and build no
    // second visit on a flag already set.
    explicit ZebMetadataVisit(bool& flag) : m_flag(flag) { m_flag = true; }
    ZebMetadataVisit(const ZebMetadataVisit&) = delete;
    ZebMetadataVisit& operator=(const ZebMetadataVisit&) = delete;
    ~ZebMetadataVisit() { m_flag = false; }

private:
    bool& m_flag;
};

// The typed copy for one value type: only between two values of that type.
template <class T>
bool copyTyped(const char* typeName, const VxString& sourceType, MdkMetadata& target,
               MdkMetadata& source) {
    // The result says that the type name matched, not that a value was copied: if a cast fails the
    // target stays as it was, yet true ends the caller's chain of tries.
    if (!(sourceType == VxString(typeName)))
        return false;
    auto* from = dynamic_cast<MdkMetadataT<T>*>(&source);
    auto* to = dynamic_cast<MdkMetadataT<T>*>(&target);
    if (from && to) {
        // The source is marked as holding a value too, so a copy changes both objects.
        from->setHasValue(true);
        to->setHasValue(true);
        to->setValue(from->value());
    }
    return true;
}

template <class T>
bool copyScalarOrVector(const char* scalarName, const char* vectorName, const VxString& sourceType,
                        MdkMetadata& target, MdkMetadata& source) {
    return copyTyped<T>(scalarName, sourceType, target, source) ||
           copyTyped<std::vector<T>>(vectorName, sourceType, target, source);
}

} // namespace

// The default knows no name; the null answer leaves the name in the request for the inputs.
ZebMetadataPtr ZebTransform::getLocalMetadata(const VxString&, void*) {
    return ZebMetadataPtr();
}

// Local answers come first, then the names still in the request go upstream. The request and the
// results are shared by the whole recursion. If {a, b} is asked and a is answered here, without
// keepRequest or mergeIntoFirst, the inputs are asked for {b}, and this transform's container with
// a is appended after their answers.
void ZebTransform::propagateMetadata(ZebMetadataRequest& request, ZebMetadataResults& results,
                                     int32_t mode, bool keepRequest, bool mergeIntoFirst,
                                     ZebOutputConnectionPoint* arrivalOutput, void* context) {
    if (m_propagatingMetadata)
        return; // reached again through a cycle
    ZebMetadataVisit visit(m_propagatingMetadata);

    metadataPropagationStarting(request);

    ZebMetadataPtr answer;
    if (request.size() == 1) {
        answer = getLocalMetadata(request.front(), context);
        if (answer && !keepRequest)
            request.clear();
    } else if (request.size() > 1) {
        ZebMetadataPtr container;
        if (mergeIntoFirst && !results.empty()) {
            container = results.front();
        } else {
            MdkObjectPtr made = MdkFactoryRegistry::create(VxString());
            container = ZebMetadataPtr(dynamic_cast<MdkMetadata*>(made.get()));
        }
        // The loop header has no increment because erase already returns the next name; the step
        // at the end serves names that stay.
        for (auto name = request.begin(); name != request.end();) {
            const ZebMetadataPtr value = getLocalMetadata(*name, context);
            // Without a place to keep it the answer is dropped and the name
            // stays asked for, so that a transform upstream may answer it.
            MdkMetadataPtr item =
                value && container ? container->item(*name, true) : MdkMetadataPtr();
            if (item) {
                copyMetadataValue(*item, *value);
                if (!keepRequest) {
                    name = request.erase(name);
                    continue;
                }
            }
            ++name;
        }
        answer = container;
    }

    // With keepRequest names answered here are still sent on, so one name may collect several
    // answers.
    if (!request.empty()) {
        propagateMetadataUpstream(request, results, mode, keepRequest, mergeIntoFirst,
                                  arrivalOutput, context);
        // The hook gets the list before this transform's own answer is appended, and also runs for
        // results that were there before this call.
        if (!results.empty())
            metadataPropagationFinished(results);
    }

    if (!answer)
        return;
    // Comparing the pointers finds the container taken from results.front(); appending it again
    // would list it twice.
    if (mergeIntoFirst && !results.empty() && results.front().get() == answer.get() &&
        answer->isComposite())
        return; // merged into the first result
    // A composite in which items() finds nothing is dropped, so that a transform without an answer
    // adds no empty result.
    if (!answer->isComposite() || !answer->items(VxString(""), 1, 2).empty())
        results.push_back(answer);
}

void ZebTransform::propagateMetadataUpstream(ZebMetadataRequest& request,
                                             ZebMetadataResults& results, int32_t mode,
                                             bool keepRequest, bool mergeIntoFirst,
                                             ZebOutputConnectionPoint* arrivalOutput,
                                             void* context) {
    // An override replaces the mode for this step and, being passed on, for the transforms further
    // upstream: mode 0 with an override of 1 goes on as 1.
    const int32_t effectiveMode = m_metadataModeOverridden ? m_metadataModeOverride : mode;

    // An aggregate does not ask its own inputs here. It enters its inner graph at the output the
    // request came through, or at its first output when none was given.
    if (dynamic_cast<ZebTransformAggregate*>(this)) {
        ZebOutputConnectionPoint* arrival = arrivalOutput;
        if (!arrival && !m_outputs.empty())
            arrival = m_outputs.front().get();
        // An output that is also an input connection point leads inwards: its upstream is the
        // inner output it stands for. Without one the request stays unanswered.
        auto* alias = dynamic_cast<ZebInputConnectionPoint*>(arrival);
        ZebOutputConnectionPoint* inner = alias ? alias->getUpstreamCP(true) : nullptr;
        if (inner && inner->owner()) {
            // Under mode 0 the inner transforms may not pass the request out.
            ZebMetadataFlagsCleared cleared(*this, effectiveMode == 0);
            inner->owner()->propagateMetadata(request, results, effectiveMode, keepRequest,
                                              mergeIntoFirst, inner, context);
        }
        return;
    }

    if (effectiveMode == 0)
        return;
    for (const VxcSmartPtr<ZebInputConnectionPoint>& input : m_inputs) {
        if (request.empty())
            return;
        if (!input->propagatesMetadata())
            continue;
        ZebOutputConnectionPoint* upstream = input->getUpstreamCP(true);
        if (!upstream || !upstream->owner())
            continue;
        upstream->owner()->propagateMetadata(request, results, effectiveMode, keepRequest,
                                             mergeIntoFirst, upstream, context);
        // Mode 1 stops after the first input that propagates and has an upstream owner, even if
        // names remain; inputs skipped above do not count.
        if (effectiveMode == 1)
            return;
    }
}

void ZebTransform::copyMetadataValue(MdkMetadata& target, MdkMetadata& source) {
    // The source's type name picks the copy, and the first match ends the chain; for a name not
    // listed the target stays unchanged. "long" and "unsigned long" stand for 32-bit values here,
    // whatever the platform's long is.
    const VxString type = source.typeName();
    (void)(copyScalarOrVector<bool>("bool", "vector<bool>", type, target, source) ||
           copyScalarOrVector<int8_t>("char", "vector<char>", type, target, source) ||
           copyScalarOrVector<uint8_t>("unsigned char", "vector<unsigned char>", type, target,
                                       source) ||
           copyScalarOrVector<int16_t>("short", "vector<short>", type, target, source) ||
           copyScalarOrVector<uint16_t>("unsigned short", "vector<unsigned short>", type, target,
                                        source) ||
           copyScalarOrVector<int32_t>("long", "vector<long>", type, target, source) ||
           copyScalarOrVector<uint32_t>("unsigned long", "vector<unsigned long>", type, target,
                                        source) ||
           copyScalarOrVector<float>("float", "vector<float>", type, target, source) ||
           copyScalarOrVector<double>("double", "vector<double>", type, target, source) ||
           copyScalarOrVector<std::string>("string", "vector<string>", type, target, source) ||
           copyScalarOrVector<std::u16string>("wstring", "vector<wstring>", type, target, source));
}
