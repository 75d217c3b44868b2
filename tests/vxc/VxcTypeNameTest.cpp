/*
 * Checks that vxcTypeName turns runtime type information into Windows-style names, with "class" or
 * "enum" in front of user types and "__int64" for long long. One test walks a table of types and
 * compares the texts by content. The other calls the function from the main thread and four more,
 * and compares addresses, so equal text in separate buffers would fail.
 */
#include "VxcTypeName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// These types stay outside the unnamed namespace below, which would otherwise become part of their
// runtime names.
class ZebTileId {};
struct PlainRecord {};
template <class T> class ZebResampleOpT {};
template <class K, class V> class Pair {};
template <int N> class Fixed {};
template <bool B> class Flag {};
enum ZebUnits { kPixels };
namespace zeb {
class Inner {};
} // namespace zeb

namespace {

TEST(VxcTypeName, WindowsFormOfTheRuntimeNames) {
    struct Case {
        const std::type_info& type;
        const char* name;
    } cases[] = {
        {typeid(int), "int"},
        {typeid(unsigned char), "unsigned char"},
        {typeid(short), "short"},
        {typeid(unsigned short), "unsigned short"},
        {typeid(float), "float"},
        {typeid(double), "double"},
        {typeid(signed char), "signed char"},
        {typeid(long long), "__int64"},
        {typeid(ZebTileId), "class ZebTileId"},
        // The runtime does not tell a struct from a class.
        {typeid(PlainRecord), "class PlainRecord"},
        {typeid(zeb::Inner), "class zeb::Inner"},
        {typeid(ZebUnits), "enum ZebUnits"},
        {typeid(ZebResampleOpT<unsigned char>), "class ZebResampleOpT<unsigned char>"},
        {typeid(Pair<ZebTileId, short>), "class Pair<class ZebTileId,short>"},
        {typeid(Pair<Pair<int, float>, ZebTileId>),
         "class Pair<class Pair<int,float>,class ZebTileId>"},
        {typeid(ZebResampleOpT<Pair<int, int>>), "class ZebResampleOpT<class Pair<int,int> >"},
        {typeid(Fixed<-3>), "class Fixed<-3>"},
        {typeid(Flag<true>), "class Flag<true>"}, // a value, not a class
        {typeid(ZebTileId*), "class ZebTileId *"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(vxcTypeName(c.type), c.name);
    }
}

TEST(VxcTypeName, SameCharactersForEveryCallerAndThread) {
    const char* first = vxcTypeName(typeid(ZebTileId));
    // Sized before the threads start, so each one writes its own element and the storage never
    // moves.
    std::vector<const char*> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = vxcTypeName(typeid(ZebTileId)); });
    for (auto& t : threads)
        t.join();
    // EXPECT_EQ on two char pointers compares addresses, not text; the joins above make the
    // elements ready to read.
    for (const char* s : seen)
        EXPECT_EQ(s, first);
}

} // namespace
