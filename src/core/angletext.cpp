#include "core/angletext.h"

namespace rotation {

namespace {

// Powers of ten as the nearest values with a 64-bit significand, as the bit
// images of the x87 extended format (sign and biased exponent, significand
// with its integer bit), so that both back ends read the very same bits. The
// tests hold every entry the scaling reads against MPFR's correctly rounded
// value, through the conversion of "1e" and the entry's exponent.
// 10^0 .. 10^27 are exact (5^27 still fits in 64 bits).
constexpr TExtendedBits kPow10Small[32] = {
    {0x3FFF, 0x8000000000000000}, {0x4002, 0xA000000000000000}, {0x4005, 0xC800000000000000},
    {0x4008, 0xFA00000000000000}, {0x400C, 0x9C40000000000000}, {0x400F, 0xC350000000000000},
    {0x4012, 0xF424000000000000}, {0x4016, 0x9896800000000000}, {0x4019, 0xBEBC200000000000},
    {0x401C, 0xEE6B280000000000}, {0x4020, 0x9502F90000000000}, {0x4023, 0xBA43B74000000000},
    {0x4026, 0xE8D4A51000000000}, {0x402A, 0x9184E72A00000000}, {0x402D, 0xB5E620F480000000},
    {0x4030, 0xE35FA931A0000000}, {0x4034, 0x8E1BC9BF04000000}, {0x4037, 0xB1A2BC2EC5000000},
    {0x403A, 0xDE0B6B3A76400000}, {0x403E, 0x8AC7230489E80000}, {0x4041, 0xAD78EBC5AC620000},
    {0x4044, 0xD8D726B7177A8000}, {0x4048, 0x878678326EAC9000}, {0x404B, 0xA968163F0A57B400},
    {0x404E, 0xD3C21BCECCEDA100}, {0x4052, 0x84595161401484A0}, {0x4055, 0xA56FA5B99019A5C8},
    {0x4058, 0xCECB8F27F4200F3A}, {0x405C, 0x813F3978F8940984}, {0x405F, 0xA18F07D736B90BE5},
    {0x4062, 0xC9F2C9CD04674EDF}, {0x4065, 0xFC6F7C4045812296}};

// 10^(32 i)
constexpr TExtendedBits kPow10Medium[16] = {
    {0x3FFF, 0x8000000000000000}, {0x4069, 0x9DC5ADA82B70B59E}, {0x40D3, 0xC2781F49FFCFA6D5},
    {0x413D, 0xEFB3AB16C59B14A3}, {0x41A8, 0x93BA47C980E98CE0}, {0x4212, 0xB616A12B7FE617AA},
    {0x427C, 0xE070F78D3927556B}, {0x42E7, 0x8A5296FFE33CC930}, {0x4351, 0xAA7EEBFB9DF9DE8E},
    {0x43BB, 0xD226FC195C6A2F8C}, {0x4426, 0x81842F29F2CCE376}, {0x4490, 0x9FA42700DB900AD2},
    {0x44FA, 0xC4C5E310AEF8AA17}, {0x4564, 0xF28A9C07E9B09C59}, {0x45CF, 0x957A4AE1EBF7F3D4},
    {0x4639, 0xB83ED8DC0795A262}};

// 10^(512 i): e < 5120 needs i <= 9; 10^4608 is well inside the extended range.
constexpr TExtendedBits kPow10Large[10] = {{0x3FFF, 0x8000000000000000}, {0x46A3, 0xE319A0AEA60E91C7},
                                           {0x4D48, 0xC976758681750C17}, {0x53ED, 0xB2B8353B3993A7E4},
                                           {0x5A92, 0x9E8B3B5DC53D5DE5}, {0x6137, 0x8CA554C020A1F0A6},
                                           {0x67DB, 0xF9895D25D88B5A8B}, {0x6E80, 0xDD5DC8A2BF27F3F8},
                                           {0x7525, 0xC46052028A20979B}, {0x7BCA, 0xAE3511626ED559F0}};

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The exponent value beyond which digits no longer change the result; any
// exponent past it is far outside +-5120 whatever the fraction count is.
constexpr long long kExponentSaturation = 2147483647LL;

} // namespace

TAngleText ConvertAngleText(std::string_view text)
{
    const std::size_t n = text.size();
    TAngleText r;
    if (n == 0) {
        r.ErrorPos = 1;
        return r;
    }

    std::size_t i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && text[i] == '-') {
        negative = true;
        ++i;
    } else if (i < n && text[i] == '+') {
        ++i;
    }
    if (i == n) {
        r.ErrorPos = n + 1;
        return r;
    }

    // Each step rounds twice to the 64-bit significand: the product, then
    // the sum. Past about 4932 digits m leaves the extended range: overflow.
    Extended m = 0;
    long long fractionDigits = 0;
    auto takeDigit = [&m](char c) { m = Add(Mul(m, 10), static_cast<Extended>(c - '0')); };

    while (i < n && IsDigit(text[i]))
        takeDigit(text[i++]);

    long long exponent = 0;
    // A point that ends the text ("5.") is passed and the text succeeds.
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            takeDigit(text[i++]);
            ++fractionDigits;
        }
    }
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && text[i] == '-') {
            expNegative = true;
            ++i;
        } else if (i < n && text[i] == '+') {
            ++i;
        }
        if (i == n || !IsDigit(text[i])) {
            r.Value = m;
            r.ErrorPos = i + 1;
            return r;
        }
        while (i < n && IsDigit(text[i])) {
            if (exponent <= kExponentSaturation)
                exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (expNegative)
            exponent = -exponent;
    }
    if (i < n) {
        r.Value = m;
        r.ErrorPos = i + 1;
        return r;
    }

    // A saturated exponent is at most about 2.1e10 in magnitude and the
    // fraction count at most the text's length: no 64-bit overflow here.
    const long long e = exponent - fractionDigits;
    Extended v = m;
    if (e >= kDecimalExponentLimit) {
        v = Extended::Infinity();
    } else if (e <= -kDecimalExponentLimit) {
        v = 0;
    } else if (e != 0) {
        // The second and third factors are skipped where they are 1 (index 0).
        const long long a = e < 0 ? -e : e;
        const int i1 = static_cast<int>(a % 32);
        const int i2 = static_cast<int>((a / 32) % 16);
        const int i3 = static_cast<int>(a / 512);
        const auto scale = [e](Extended x, Extended f) { return e > 0 ? Mul(x, f) : Div(x, f); };
        v = scale(v, Extended::FromBits(kPow10Small[i1]));
        if (i2 != 0)
            v = scale(v, Extended::FromBits(kPow10Medium[i2]));
        if (i3 != 0)
            v = scale(v, Extended::FromBits(kPow10Large[i3]));
    }
    r.Value = negative ? -v : v;
    r.Ok = true;
    return r;
}

std::string EntryBytes(std::u16string_view units)
{
    std::string bytes;
    bytes.reserve(units.size());
    for (const char16_t u : units)
        bytes += u < 0x80 ? static_cast<char>(u) : '\x80';
    return bytes;
}

} // namespace rotation
