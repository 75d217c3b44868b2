// Places res/VXdicom_ui.vxrc and the generated version block, followed by a
// zero byte, in the module's ".vxrsrc" section, where the platform's
// resource and version functions read them from the module's file.
#ifndef VXUI_RESOURCE_FILE
#error "VXUI_RESOURCE_FILE names the resource file"
#endif
#ifndef VXUI_VERSION_FILE
#error "VXUI_VERSION_FILE names the version block"
#endif

asm(".pushsection .vxrsrc,\"a\",@progbits\n"
    ".incbin \"" VXUI_RESOURCE_FILE "\"\n"
    ".incbin \"" VXUI_VERSION_FILE "\"\n"
    ".byte 0\n"
    ".popsection\n");
