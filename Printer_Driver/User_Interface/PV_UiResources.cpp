// Places res/VXdicom_ui.vxrc, followed by a zero byte, in the module's
// ".vxrsrc" section, where the platform's resource functions read it from
// the module's file.
#ifndef VXUI_RESOURCE_FILE
#error "VXUI_RESOURCE_FILE names the resource file"
#endif

asm(".pushsection .vxrsrc,\"a\",@progbits\n"
    ".incbin \"" VXUI_RESOURCE_FILE "\"\n"
    ".byte 0\n"
    ".popsection\n");
