/*
 * Checks a lookup in two steps: a registry keeps one table per namespace, and a table finds a
 * factory by name and has it make an object. Static counts of live objects and factories show who
 * owns what: the table owns its factories, and the caller of lookup owns the object made. The
 * shared registry is used in the first test, and local registries and tables in the rest.
 */
#include "MdkFactoryRegistry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

struct Counted : MdkObject {
    static inline int live = 0;
    Counted() { ++live; }
    ~Counted() override { --live; }
};

// Makes a Counted, nothing, or throws, and counts its own instances.
class ProbeFactory final : public MdkFactory {
public:
    enum class Mode { Make, Nothing, Throw };
    static inline int live = 0;
    explicit ProbeFactory(Mode mode) : m_mode(mode) { ++live; }
    ~ProbeFactory() override { --live; }
    MdkObject* create() override {
        if (m_mode == Mode::Throw)
            throw std::runtime_error("factory failed");
        // A null from the factory reaches the caller of lookup as null, just as a missing name
        // does, so the two cannot be told apart.
        return m_mode == Mode::Make ? new Counted : nullptr;
    }

private:
    Mode m_mode;
};

TEST(MdkFactoryRegistry, CreateInTheEmptyNamespaceFindsNothing) {
    EXPECT_EQ(MdkFactoryRegistry::create(""), nullptr);
    MdkFactoryRegistry& registry = MdkFactoryRegistry::instance();
    // Counted after the first create. The second one names the same empty namespace and must not
    // add a table.
    size_t namespaces = registry.namespaceCountForTesting();
    EXPECT_GE(namespaces, 1u);
    EXPECT_EQ(MdkFactoryRegistry::create(VxString()), nullptr);
    EXPECT_EQ(registry.namespaceCountForTesting(), namespaces);
    EXPECT_EQ(registry.findOrCreateTable("")->sizeForTesting(), 0u);
    EXPECT_EQ(&MdkFactoryRegistry::instance(), &registry);
}

TEST(MdkFactoryRegistry, OneTablePerNamespace) {
    MdkFactoryRegistry registry;
    MdkFactoryTable* empty = registry.findOrCreateTable("");
    EXPECT_EQ(empty->lookup(""), nullptr);
    EXPECT_EQ(registry.namespaceCountForTesting(), 1u);
    EXPECT_EQ(registry.findOrCreateTable(""), empty);
    MdkFactoryTable* other = registry.findOrCreateTable("ns");
    EXPECT_NE(other, empty);
    EXPECT_EQ(registry.findOrCreateTable(VxString("ns")), other);
    // This call makes the third table, after "" and "ns".
    EXPECT_NE(registry.findOrCreateTable("n"), other); // a prefix is another key
    EXPECT_EQ(registry.namespaceCountForTesting(), 3u);
    EXPECT_FALSE(other->firstFlagForTesting());
    EXPECT_FALSE(other->secondFlagForTesting());
}

TEST(MdkFactoryTable, LookupHandsTheCallerTheOnlyReference) {
    MdkFactoryTable table;
    // The table takes over the raw pointer, so the test must not delete the factory.
    ASSERT_TRUE(table.registerFactoryForTesting("", new ProbeFactory(ProbeFactory::Mode::Make)));
    table.registerFactoryForTesting("none", new ProbeFactory(ProbeFactory::Mode::Nothing));
    {
        MdkObjectPtr made = table.lookup("");
        ASSERT_NE(made, nullptr);
        // If the table kept a reference as well, the object would outlive this block and the count
        // after it would stay at 1.
        EXPECT_EQ(made->referenceCountValue(), 1);
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(table.lookup("none"), nullptr);
    EXPECT_EQ(table.lookup("missing"), nullptr);
    EXPECT_EQ(Counted::live, 0);
}

TEST(MdkFactoryTable, FactoryExceptionLeavesTheLock) {
    MdkFactoryTable table;
    table.registerFactoryForTesting("bad", new ProbeFactory(ProbeFactory::Mode::Throw));
    table.registerFactoryForTesting("good", new ProbeFactory(ProbeFactory::Mode::Make));
    EXPECT_THROW(table.lookup("bad"), std::runtime_error);
    // Another thread would block for good on a lock left held.
    bool made = false;
    // A lookup from this thread would prove nothing if the lock let its holder in again.
    std::thread other([&] { made = table.lookup("good") != nullptr; });
    // Joining comes before made is read, since no lock guards it. If the lock were still held, the
    // test would hang here rather than fail.
    other.join();
    EXPECT_TRUE(made);
}

TEST(MdkFactoryRegistry, TeardownReleasesEveryFactory) {
    // Starts from zero, so that the 2 below stands for the factories made here.
    ProbeFactory::live = 0;
    MdkFactoryRegistry registry;
    registry.findOrCreateTable("a")->registerFactoryForTesting(
        "", new ProbeFactory(ProbeFactory::Mode::Make));
    registry.findOrCreateTable("b")->registerFactoryForTesting(
        "x", new ProbeFactory(ProbeFactory::Mode::Nothing));
    EXPECT_EQ(ProbeFactory::live, 2);
    registry.teardown();
    EXPECT_EQ(ProbeFactory::live, 0);
    EXPECT_EQ(registry.namespaceCountForTesting(), 0u);
    // The registry is already empty, so a second call must not release a factory twice.
    registry.teardown();
}

} // namespace
