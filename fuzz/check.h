// A property check for the fuzzers: on violation it prints what failed and
// the input, then aborts, which libFuzzer reports as a crash and saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace rotation::fuzz {

inline void PrintInput(const std::uint8_t *data, std::size_t size)
{
    std::fprintf(stderr, "input (%zu bytes): \"", size);
    for (std::size_t i = 0; i < size && i < 200; ++i) {
        const unsigned c = data[i];
        if (c >= 32 && c < 127 && c != '"' && c != '\\')
            std::fputc(static_cast<int>(c), stderr);
        else
            std::fprintf(stderr, "\\x%02X", c);
    }
    std::fprintf(stderr, size > 200 ? "\"...\n" : "\"\n");
}

[[noreturn]] inline void Fail(const char *file, int line, const char *what, const std::uint8_t *data,
                              std::size_t size)
{
    std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, what);
    PrintInput(data, size);
    std::abort();
}

} // namespace rotation::fuzz

// Both need `data` and `size` of the fuzzer's input in scope.
#define FUZZ_FAIL(what) ::rotation::fuzz::Fail(__FILE__, __LINE__, what, data, size)
#define FUZZ_CHECK(cond)                                                   \
    do {                                                                   \
        if (!(cond))                                                       \
            ::rotation::fuzz::Fail(__FILE__, __LINE__, #cond, data, size); \
    } while (0)
