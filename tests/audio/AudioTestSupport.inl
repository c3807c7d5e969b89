// AudioTestSupport.inl: templates of AudioTestSupport.h.
#include <chrono>
#include <thread>

namespace audiotest {

template <typename Pred>
bool waitFor(Pred done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace audiotest
