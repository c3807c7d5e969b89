// ResourceMutator.h: a seeded mutator of resource files. Each mutant is a valid
// file with a few changes stacked on it: bit flips, bytes set, inserted or
// deleted, a chunk duplicated or the tail cut, a number of the text replaced by
// an extreme (-1, 0, 2^31, 2^32, 1e308, NaN...) or a value of another type, a
// string value by another type, binary fields set to extremes,
// a very long run of one character, or an opening token of the format repeated
// thousands of times (deep nesting). The same seed gives the same mutants.
#ifndef TESTS_FUZZ_RESOURCEMUTATOR_H
#define TESTS_FUZZ_RESOURCEMUTATOR_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace resource_fuzz {

using Bytes = std::vector<unsigned char>;

class ResourceMutator {
public:
    // nesting: what opens a level in the format ("[", "<a>", "<dict>"...);
    // none for binary formats.
    ResourceMutator(std::uint64_t seed, std::vector<std::string> nesting)
        : m_rng(seed), m_nesting(std::move(nesting)) {}

    // input with 1 to maxSteps mutations applied.
    Bytes mutate(const Bytes& input, int maxSteps);

    // A number below bound (bound > 0).
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(m_rng() % bound); }

private:
    void step(Bytes& data);
    void replaceNumber(Bytes& data);
    void replaceStringValue(Bytes& data);
    void setBinaryField(Bytes& data);
    void insertLongRun(Bytes& data);
    void insertNesting(Bytes& data);

    std::mt19937_64 m_rng;
    std::vector<std::string> m_nesting;
};

}  // namespace resource_fuzz

#endif  // TESTS_FUZZ_RESOURCEMUTATOR_H
