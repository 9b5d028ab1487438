/*
 * Turns decimal text into integers held to a caller's range, either as whole units or as
 * hundredths. Both readers share the sign skipping and the final clamp, and hundredths_in_range
 * gets its whole part from number_in_range before walking the same text again for the decimals.
 */
#include "driver/numbers.h"

#include <cctype>

// Digits beyond NUMBER_LIMIT only push a value further out of every range the readers use.
constexpr long long NUMBER_CAP = NUMBER_LIMIT;

static const char* skip_blanks_and_sign(const char* p, bool& negative);
static long long held_in_range(long long value, long long low, long long high);

// The first character after leading blanks and a sign; negative tells whether the sign was '-'.
static const char* skip_blanks_and_sign(const char* p, bool& negative) {
    while (isspace((unsigned char)*p))
        p++;
    negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    return p;
}

static long long held_in_range(long long value, long long low, long long high) {
    return value < low ? low : value > high ? high : value;
}

long long number_in_range(const char* text, long long low, long long high) {
    long long value = 0;
    if (text) {
        bool negative;
        // Once value reaches a tenth of the cap, a further digit pins it at the cap, so the
        // multiplication cannot overflow.
        for (const char* p = skip_blanks_and_sign(text, negative); isdigit((unsigned char)*p); p++)
            value = value >= NUMBER_CAP / 10 ? NUMBER_CAP : value * 10 + (*p - '0');
        if (negative)
            value = -value;
    }
    return held_in_range(value, low, high);
}

long long hundredths_in_range(const char* text, long long low, long long high) {
    // Held to 10^16 so that the later multiplication by 100, plus at most 99, still fits.
    const long long whole = number_in_range(text, -NUMBER_CAP / 100, NUMBER_CAP / 100);
    long long hundredths = 0;
    if (text) {
        bool negative;
        const char* p = skip_blanks_and_sign(text, negative);
        while (isdigit((unsigned char)*p))
            p++;
        if (*p == '.') {
            p++;
            // "1.5" adds 10 * 5 = 50; after two digits place is 0 and the loop ends.
            for (int place = 10; place > 0 && isdigit((unsigned char)*p); place /= 10, p++)
                hundredths += place * (*p - '0');
        }
        // The decimals need their own sign: "-0.5" has a whole part of 0, which cannot carry it.
        if (negative)
            hundredths = -hundredths;
    }
    return held_in_range(whole * 100 + hundredths, low, high);
}

bool starts_with_number(const char* text) {
    if (!text)
        return false;
    while (isspace((unsigned char)*text))
        text++;
    if (*text == '-' || *text == '+')
        text++;
    return isdigit((unsigned char)*text);
}
