// The core library's static initialisers run when a plug-in that links it is
// loaded, before the plug-in's own and those of libraries linked after it;
// its locks outlive every static destructor at exit.
#include "VxError.h"
#include "VxcError.h"
#include "VxcTypeName.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Made before the core library's own statics, so at exit its destructor runs
// after theirs. Once armed it builds both error texts and names a type, then
// reports through the exit code whether they came out right.
struct LateStaticUser {
    bool armed = false;
    ~LateStaticUser() {
        if (!armed)
            return;
        VxcError error("VXC", 5, "late.cpp", 6);
        VxError vxError("MDK", 7, "late.cpp", 8);
        bool right = std::string(error.getText()).rfind("VxcError - VXC:5, ", 0) == 0 &&
                     std::string(vxError.getText()).rfind("VxError - MDK:7, ", 0) == 0 &&
                     std::string(vxcTypeName(typeid(double))) == "double";
        _exit(right ? 0 : 3);
    }
};
__attribute__((init_priority(101))) LateStaticUser g_lateStaticUser;

TEST(VxcTeardownOrder, LocksOutliveStaticDestructorsAtExit) {
    EXPECT_EXIT(
        {
            // First uses after the late user was made, as in a real program.
            VxcError("VXC", 1, "f", 1).getText();
            VxError("MDK", 1, "f", 1).getText();
            vxcTypeName(typeid(float));
            g_lateStaticUser.armed = true;
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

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
