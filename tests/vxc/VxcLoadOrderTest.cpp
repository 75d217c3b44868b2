// The core library's static initialisers run when a plug-in that links it is
// loaded, before the plug-in's own and those of libraries linked after it.
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(VxcLoadOrder, CoreInitialisersRunFirstInALoadedPlugin) {
    void* module = dlopen(VXC_LOAD_ORDER_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto probe = reinterpret_cast<int (*)()>(dlsym(module, "vxcLoadOrderProbeForTesting"));
    ASSERT_NE(probe, nullptr) << dlerror();
    int seen = probe();
    EXPECT_TRUE(seen & 1) << "IntegerKernel flag not set yet";
    EXPECT_TRUE(seen & 2) << "platform probe not run yet";
    EXPECT_TRUE(seen & 4) << "settings table not filled yet";
    EXPECT_TRUE(seen & 8);
    EXPECT_EQ(dlclose(module), 0);
}

} // namespace
