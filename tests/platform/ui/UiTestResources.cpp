// Places UiTestResources.vxrc in this test program's ".vxrsrc" section, so
// the resource functions find it through the null module (the program).
asm(".pushsection .vxrsrc,\"a\",@progbits\n"
    ".incbin \"" VX_TEST_RESOURCE_FILE "\"\n"
    ".byte 0\n"
    ".popsection\n");
