// Places the generated version block, followed by a zero byte, in the
// module's ".vxrsrc" section, where the platform's version functions read
// it from the module's file (the About page of VXdicom_ui shows it).
#ifndef VXGDI_VERSION_FILE
#error "VXGDI_VERSION_FILE names the version block"
#endif

asm(".pushsection .vxrsrc,\"a\",@progbits\n"
    ".incbin \"" VXGDI_VERSION_FILE "\"\n"
    ".byte 0\n"
    ".popsection\n");
