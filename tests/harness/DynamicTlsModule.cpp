// DynamicTlsModule.cpp: a library whose only thread-local data is a 24-byte
// block, the size of the one llvmpipe's compiler library has. Opened at run
// time, its block is allocated by the C library on the first use in a thread.

// Not static, and used only through the address: the block stays whole.
__thread void* g_dynamicTlsSlots[3];

// The start of the calling thread's block.
extern "C" __attribute__((visibility("default"))) void* dynamicTlsBlock() {
    return &g_dynamicTlsSlots[0];
}
