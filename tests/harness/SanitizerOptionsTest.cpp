// SanitizerOptionsTest.cpp: the sanitizer options every test process and the
// programs the tests start run with, and the fault they keep away.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"

namespace {

const char kTlsOption[] = "intercept_tls_get_addr";

// The value the last mention of an option gives, "" when none does.
std::string optionValue(const std::string& options, const std::string& name) {
    std::string value;
    std::stringstream in(options);
    std::string entry;
    while (std::getline(in, entry, ':')) {
        if (entry.compare(0, name.size() + 1, name + "=") == 0) value = entry.substr(name.size() + 1);
    }
    return value;
}

}  // namespace

// The sanitizer's hook on __tls_get_addr takes a dynamic TLS block that starts
// 16 bytes past a page boundary to follow a {size, start} header; with our C
// library those bytes are the heap's own chunk header, and the leak check at
// exit scans the nonsense range they make and crashes. The child plants a
// block of the module's size there and lets the module's block take its place,
// as llvmpipe's did, now and then, in the suites that draw. It runs with the
// test main's defaults only, and no quarantine, so that the freed block is the
// next one handed out.
TEST(SanitizerOptions, LeakCheckSurvivesADynamicTlsBlockAtAPageOffsetOf16) {
    EXPECT_EQ(runTestInChild("SanitizerOptions.DISABLED_DynamicTlsBlockAtAPageOffsetOf16",
                             {"ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}),
              0)
        << "the child's leak check failed: is " << kTlsOption << "=0 gone from the test main's defaults?";
}

TEST(SanitizerOptions, DISABLED_DynamicTlsBlockAtAPageOffsetOf16) {
    void* module = dlopen(DYNAMIC_TLS_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto blockOfThisThread = reinterpret_cast<void* (*)()>(dlsym(module, "dynamicTlsBlock"));
    ASSERT_NE(blockOfThisThread, nullptr) << dlerror();

    // Blocks of the module's block size, until one starts 16 bytes past a
    // page boundary; the others are kept meanwhile, so none comes back.
    const std::size_t blockSize = 3 * sizeof(void*);
    std::vector<void*> kept;
    kept.reserve(8192);
    void* planted = nullptr;
    while (planted == nullptr && kept.size() < kept.capacity()) {
        void* block = std::malloc(blockSize);
        if ((reinterpret_cast<std::uintptr_t>(block) & 4095) == 16) {
            planted = block;
        } else {
            kept.push_back(block);
        }
    }
    for (void* block : kept) std::free(block);
    ASSERT_NE(planted, nullptr);
    std::free(planted);

    // The first use in this thread: the C library allocates the block now.
    EXPECT_EQ(blockOfThisThread(), planted) << "the module's block is elsewhere: this run proves nothing";
    // The leak check runs when the process exits.
}

// The programs the tests start (the game, run headless) read their options
// from the environment the test main sets up from tests/CMakeLists.txt.
TEST(SanitizerOptions, TheEnvironmentCarriesThemToChildren) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    ASSERT_NE(asan, nullptr);
    EXPECT_EQ(optionValue(asan, kTlsOption), "0") << "ASAN_OPTIONS=" << asan;
    EXPECT_EQ(optionValue(asan, "detect_leaks"), "1") << "ASAN_OPTIONS=" << asan;
}
