// The rendering plug-in links the metadata toolkit whole, so loading it runs
// the 42 facet registrations. The toolkit's functions are hidden in the
// plug-in; the test finds one in the module's symbol table and calls it at
// the address where the loader placed the module.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The value of a symbol from the .symtab of an ELF64 file; 0 when absent.
ElfW(Addr) symbolValue(const char* path, const char* name) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(ElfW(Ehdr)))
        return 0;
    auto at = [&](size_t offset) { return bytes.data() + offset; };
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(at(0));
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_shoff + header->e_shnum * sizeof(ElfW(Shdr)) > bytes.size())
        return 0;
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(at(header->e_shoff));
    for (size_t i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB || sections[i].sh_link >= header->e_shnum)
            continue;
        const ElfW(Shdr)& strings = sections[sections[i].sh_link];
        size_t count = sections[i].sh_size / sizeof(ElfW(Sym));
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(at(sections[i].sh_offset));
        for (size_t s = 0; s < count; ++s)
            if (symbols[s].st_name < strings.sh_size &&
                std::strcmp(at(strings.sh_offset + symbols[s].st_name), name) == 0)
                return symbols[s].st_value;
    }
    return 0;
}

TEST(MdkPluginLoad, RenderingPluginRegistersTheFacetPrototypesAtLoad) {
    void* module = dlopen(VXDICOM_GDI_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // Hidden from the dynamic table: only the COM entry points are exported.
    EXPECT_EQ(dlsym(module, "mdkFacetPrototypeCountForTesting"), nullptr);
    EXPECT_NE(dlsym(module, "DllGetClassObject"), nullptr);

    ElfW(Addr) value = symbolValue(VXDICOM_GDI_PATH, "mdkFacetPrototypeCountForTesting");
    ASSERT_NE(value, 0u) << "the toolkit is not linked into the plug-in";
    link_map* loaded = nullptr;
    ASSERT_EQ(dlinfo(module, RTLD_DI_LINKMAP, &loaded), 0) << dlerror();
    auto count = reinterpret_cast<int (*)()>(loaded->l_addr + value);
    EXPECT_EQ(count(), 42);
    EXPECT_EQ(dlclose(module), 0);
}

} // namespace
