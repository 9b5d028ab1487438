#include "driver/numbers.h"

#include <cctype>

// Digits beyond NUMBER_LIMIT only push a value further out of every range the readers use.
constexpr long long NUMBER_CAP = NUMBER_LIMIT;

long long number_in_range(const char* text, long long low, long long high) {
    long long value = 0;
    if (text) {
        const char* p = text;
        while (isspace((unsigned char)*p))
            p++;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            p++;
        for (; isdigit((unsigned char)*p); p++)
            value = value >= NUMBER_CAP / 10 ? NUMBER_CAP : value * 10 + (*p - '0');
        if (negative)
            value = -value;
    }
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

long long hundredths_in_range(const char* text, long long low, long long high) {
    const long long whole = number_in_range(text, -NUMBER_CAP / 100, NUMBER_CAP / 100);
    long long hundredths = 0;
    if (text) {
        const char* p = text;
        while (isspace((unsigned char)*p))
            p++;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            p++;
        while (isdigit((unsigned char)*p))
            p++;
        if (*p == '.') {
            p++;
            for (int place = 10; place > 0 && isdigit((unsigned char)*p); place /= 10, p++)
                hundredths += place * (*p - '0');
        }
        if (negative)
            hundredths = -hundredths;
    }
    const long long value = whole * 100 + hundredths;
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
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
