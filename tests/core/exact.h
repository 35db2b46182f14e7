// Exact comparison of doubles: bit for bit, printed in hex and decimal.
#pragma once

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace rotation::testing {

inline std::uint64_t BitsOf(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

inline std::string Describe(double d)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "%a (%.17g)", d, d);
    return buf;
}

inline ::testing::AssertionResult SameDouble(const char *ae, const char *be, double a, double b)
{
    if (BitsOf(a) == BitsOf(b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ae << " is " << Describe(a) << "\n" << be << " is " << Describe(b);
}

// Table rows print as their names.
template <class Row>
auto operator<<(std::ostream &os, const Row &row) -> decltype(row.name, os)
{
    return os << row.name;
}

} // namespace rotation::testing

#define EXPECT_SAME_DOUBLE(a, b) EXPECT_PRED_FORMAT2(::rotation::testing::SameDouble, a, b)
#define ASSERT_SAME_DOUBLE(a, b) ASSERT_PRED_FORMAT2(::rotation::testing::SameDouble, a, b)

// Runs `stmt`, which must raise the floating-point error `fault`, and checks
// that the flags were reset before the error reached us.
// The processor's floating-point flags, where it has them (WebAssembly has
// none): an error leaves none of them set.
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW)
#define ROTATION_FAULT_FLAGS (FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW)
#else
#define ROTATION_FAULT_FLAGS 0
#endif

#define EXPECT_MATH_ERROR(stmt, fault)                                                                \
    do {                                                                                              \
        bool raised_ = false;                                                                         \
        try {                                                                                         \
            stmt;                                                                                     \
        } catch (const ::rotation::EMathError &e_) {                                                  \
            raised_ = true;                                                                           \
            EXPECT_EQ(e_.Fault(), fault) << e_.what();                                                \
            EXPECT_STREQ(e_.what(), ::rotation::MathFaultMessage(fault));                             \
            EXPECT_EQ(std::fetestexcept(ROTATION_FAULT_FLAGS), 0) << "floating-point flags left set"; \
        }                                                                                             \
        EXPECT_TRUE(raised_) << #stmt " raised nothing";                                              \
    } while (0)
