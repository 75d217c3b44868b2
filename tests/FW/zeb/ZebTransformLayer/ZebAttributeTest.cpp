/*
 * Checks the rules that tie named, typed attributes to their owners: which names are accepted, how
 * lookups by name, index and type answer or fail, and how stamps move forward. Change callbacks
 * are registered on the attribute but belong to an owner, so cloning, removal and an owner's
 * destruction all pick them out by that owner. Tests of the general rules use a bare owner, while
 * those of the create and find factories use a test transform. The last test covers reference
 * counting when an attribute is changed before anything holds it.
 */
#include "ZebAttributeBased.h"

#include "ZebAttributeChangedRegistration.h"
#include "ZebErrorExpect.h"
#include "ZebSimpleAttribute.h"
#include "ZebTransformTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

using IntAttribute = ZebSimpleAttribute<int>;

// An attribute owner that is not a transform.
class PlainOwner final : public ZebAttributeBased {};

VxcSmartPtr<IntAttribute> makeInt(const std::string& name, int value = 0) {
    return VxcSmartPtr<IntAttribute>(new IntAttribute(name, value));
}

// The callback is typed for ZebTransform, yet it accepts any attribute owner, so the tests can
// register owners that are not transforms. The cast picks the onChange that takes an attribute.
std::unique_ptr<ZebAttributeChangedCallback> registration(ZebAttributeBased* owner) {
    return std::make_unique<ZebAttributeChangedRegistration<ZebTransform>>(
        owner,
        static_cast<void (ZebTransform::*)(const ZebAttributePtr&)>(&ZebTransform::onChange));
}

TEST(ZebAttributeBasedTest, NameLegality) {
    struct Case {
        const char* name;
        bool legal;
    };
    // Position and repetition decide: one blank is allowed but two in a row are not, and a closing
    // brace is refused at the start but accepted at the end. The empty name is legal.
    const Case cases[] = {
        {"a=b", false},    {"two  blanks", false}, {"tab\there", false}, {"}first", false},
        {"one two", true}, {"last}", true},        {"", true},           {"plain", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each case keeps the count at 0 before the add, so a refused name can be
        // shown to leave nothing behind.
        PlainOwner owner;
        if (c.legal) {
            // The temporary from makeInt holds the attribute until the end of the statement, long
            // enough for the owner to take its own reference.
            EXPECT_TRUE(owner.addAttribute(ZebAttributePtr(makeInt(c.name).get())));
        } else {
            EXPECT_ZEB_ERROR(owner.addAttribute(ZebAttributePtr(makeInt(c.name).get())), 24,
                             std::string("Illegal attribute name ") + c.name);
            EXPECT_EQ(owner.numAttributes(), 0);
        }
    }
}

TEST(ZebAttributeBasedTest, AddLookUpAndName) {
    VxcSmartPtr<PlainOwner> owner(new PlainOwner);
    VxcSmartPtr<IntAttribute> first = makeInt("a", 1);
    VxcSmartPtr<IntAttribute> second = makeInt("b", 2);
    VxcSmartPtr<IntAttribute> duplicate = makeInt("a", 3);

    EXPECT_FALSE(owner->addAttribute(zebNullAttribute));
    EXPECT_TRUE(owner->addAttribute(ZebAttributePtr(first.get())));
    EXPECT_TRUE(owner->addAttribute(ZebAttributePtr(second.get())));
    // Adding a null attribute or a second one under a name already held is answered with false.
    // Only an illegal name raises.
    EXPECT_FALSE(owner->addAttribute(ZebAttributePtr(duplicate.get())));

    EXPECT_EQ(owner->numAttributes(), 2);
    EXPECT_EQ(owner->getAttribute("a"), ZebAttributePtr(first.get()));
    EXPECT_EQ(owner->getAttribute(0), ZebAttributePtr(first.get()));
    EXPECT_EQ(owner->getAttribute(1), ZebAttributePtr(second.get()));
    // Indices follow the order of adding, and both 2, one past the end, and -1 give a null
    // attribute instead of an error.
    EXPECT_FALSE(owner->getAttribute(2));
    EXPECT_FALSE(owner->getAttribute(-1));
    EXPECT_FALSE(owner->getAttribute("missing"));
    EXPECT_EQ(owner->attributeName(second.get()), "b");
    // The name is looked up by the attribute's identity. The owner does hold an attribute called
    // "a", but it is not this object, so the search fails.
    EXPECT_ZEB_ERROR(owner->attributeName(duplicate.get()), 3, "Could not find attribute");
}

TEST(ZebAttributeTest, StampsGrowWithEveryConstructionAndChange) {
    VxcSmartPtr<IntAttribute> first = makeInt("first");
    VxcSmartPtr<IntAttribute> second = makeInt("second");
    // Stamps come from one counter shared by the attributes, and a construction takes exactly one
    // value. Nothing else may create or change an attribute between these two lines, or the
    // difference would no longer be 1.
    EXPECT_EQ(second->stamp(), first->stamp() + 1);
    first->set(4);
    EXPECT_GT(first->stamp(), second->stamp());
}

TEST(ZebAttributeTest, CloneCarriesOnlyTheOldOwnersCallbacksRetargeted) {
    VxcSmartPtr<PlainOwner> oldOwner(new PlainOwner);
    VxcSmartPtr<PlainOwner> otherOwner(new PlainOwner);
    VxcSmartPtr<PlainOwner> newOwner(new PlainOwner);
    VxcSmartPtr<IntAttribute> attribute = makeInt("n", 6);
    attribute->addCallback(registration(oldOwner.get()));
    attribute->addCallback(registration(otherOwner.get()));

    // Two callbacks are registered, one for oldOwner and one for otherOwner. The clone takes the
    // first, now aimed at newOwner, and leaves the second behind, which gives the count of 1
    // below.
    ZebAttributePtr copy = attribute->clone(oldOwner.get(), newOwner.get());
    auto* typed = dynamic_cast<IntAttribute*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->get(), 6);
    EXPECT_EQ(typed->name(), "n");
    EXPECT_GT(typed->stamp(), attribute->stamp());
    ASSERT_EQ(typed->numCallbacks(), 1u);

    // Only newOwner's callback is left to remove.
    typed->removeCallbacksOf(oldOwner.get());
    EXPECT_EQ(typed->numCallbacks(), 1u);
    typed->removeCallbacksOf(newOwner.get());
    EXPECT_EQ(typed->numCallbacks(), 0u);

    // Invoking for an owner that is not a transform is skipped.
    attribute->set(7);
    EXPECT_EQ(attribute->get(), 7);
}

TEST(ZebAttributeTest, OwnerDestructionDetachesOnlyItsCallbacks) {
    VxcSmartPtr<IntAttribute> attribute = makeInt("n");
    VxcSmartPtr<PlainOwner> keeper(new PlainOwner);
    {
        // This owner dies at the end of the block while the attribute lives on in the test's own
        // pointer. Of the two callbacks only keeper's may remain, since a callback left for the
        // dead owner would be invoked on freed memory at the next change.
        VxcSmartPtr<PlainOwner> owner(new PlainOwner);
        owner->addAttribute(ZebAttributePtr(attribute.get()));
        attribute->addCallback(registration(owner.get()));
        attribute->addCallback(registration(keeper.get()));
    }
    EXPECT_EQ(attribute->numCallbacks(), 1u);
}

TEST(ZebAttributeTest, TypedLookupNamesWantedAndActualTypes) {
    ZebTestTransformPtr t(new ZebTestTransform("T"));
    IntAttribute::create("count", 3, t.get());

    EXPECT_EQ(IntAttribute::find(*t, "count")->get(), 3);
    EXPECT_ZEB_ERROR(IntAttribute::find(*t, "missing"), 3,
                     "Transform class ZebTestTransform does not have an attribute named missing");
    // The message is examined a second time because the check above can only show that text is
    // present. For a missing name there is no actual type to report, so the type part must be
    // absent.
    try {
        IntAttribute::find(*t, "missing");
    } catch (const ZebError& error) {
        EXPECT_EQ(std::string(error.getText()).find(" of type"), std::string::npos);
    }
    // The name exists but holds an int, so asking for a double fails with the same code 3 and a
    // longer message that names both types.
    EXPECT_ZEB_ERROR(ZebSimpleAttribute<double>::find(*t, "count"), 3,
                     "Transform class ZebTestTransform does not have an attribute named count of "
                     "type double\n     The attribute has type int");
}

TEST(ZebAttributeTest, FactoryRefusesANameTheOwnerHolds) {
    ZebTestTransformPtr t(new ZebTestTransform("T"));
    auto first = IntAttribute::create("n", 1, t.get());
    EXPECT_ZEB_ERROR(IntAttribute::create("n", 2, t.get()), 3,
                     "Attribute n already exists in transform T(ZebTestTransform)");
    EXPECT_ZEB_ERROR(IntAttribute::create("a=b", 2, t.get()), 24, "Illegal attribute name a=b");
    // Neither refused create leaves a trace: the transform still has one attribute, with the value
    // 1 and the single callback that the first create registered for the transform.
    EXPECT_EQ(t->numAttributes(), 1);
    EXPECT_EQ(first->numCallbacks(), 1u);
    EXPECT_EQ(IntAttribute::find(*t, "n")->get(), 1);
}

// Counts its calls; belongs to no owner.
class CountingCallback final : public ZebAttributeChangedCallback {
public:
    // Only a reference to the counter is kept, so the counter must outlive the callback and its
    // clones.
    explicit CountingCallback(int& calls) : m_calls(calls) {}
    // The new owner is ignored and the clone counts into the same integer.
    std::unique_ptr<ZebAttributeChangedCallback> clone(ZebAttributeBased*) const override {
        return std::make_unique<CountingCallback>(m_calls);
    }
    ZebAttributeBased* owner() const override { return nullptr; }
    void invoke(const ZebAttributePtr&) override { ++m_calls; }

private:
    int& m_calls;
};

// An attribute made with plain new has a count of 0. If a change wrapped it in a smart pointer for
// its callbacks, the count would go to 1 and back to 0, and the attribute would be freed in the
// middle of its own change.
TEST(ZebAttributeTest, ChangeOfAnAttributeNothingHoldsYetKeepsItAlive) {
    struct Case {
        const char* name;
        bool withCallback;
        void (*change)(IntAttribute&);
        int value;
    };
    const Case cases[] = {
        {"set", false, [](IntAttribute& a) { a.set(7); }, 7},
        {"read", false,
         [](IntAttribute& a) {
             std::istringstream in("8");
             a.read(in);
         },
         8},
        {"assign", false, [](IntAttribute& a) { a.assign(IntAttribute("other", 9)); }, 9},
        {"set with a callback", true, [](IntAttribute& a) { a.set(7); }, 7},
        {"read with a callback", true,
         [](IntAttribute& a) {
             std::istringstream in("8");
             a.read(in);
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto* fresh = new IntAttribute("fresh", 1);
        if (c.withCallback)
            fresh->addCallback(std::make_unique<CountingCallback>(calls));
        const uint32_t stamp = fresh->stamp();
        c.change(*fresh);
        // The second change would touch freed memory if the first had released the attribute. It
        // also sets the value already there, and the expected 2 calls show that an equal value
        // still notifies.
        c.change(*fresh);
        EXPECT_EQ(fresh->referenceCountValue(), 0);
        EXPECT_EQ(fresh->get(), c.value);
        EXPECT_GT(fresh->stamp(), stamp);
        EXPECT_EQ(calls, c.withCallback ? 2 : 0);
        // Still the maker's: the first holder takes it and the last one frees it.
        VxcSmartPtr<IntAttribute> held(fresh);
        EXPECT_EQ(held->referenceCountValue(), 1);
    }
}

} // namespace
