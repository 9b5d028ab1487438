// Numbers from outside: protocol words, command-line values and configuration entries.
#pragma once

// The decimal number at the start of text as atoi reads it (leading white space, an optional
// sign, digits; whatever follows is ignored, and no digits at all read as 0), held to low..high
// instead of overflowing. A null text reads as 0 (then held). The limits lie within 10^18.
constexpr long long NUMBER_LIMIT = 1000000000000000000LL;
long long number_in_range(const char* text, long long low, long long high);

// number_in_range for the int fields most readers fill.
inline int int_in_range(const char* text, int low, int high) {
    return int(number_in_range(text, low, high));
}

// True when text starts (after white space) with a digit, or a sign and a digit: a word that
// reads as a number rather than as 0 for want of digits.
bool starts_with_number(const char* text);

// A decimal number of units at the start of text, such as "12", "0.02" or "1.5", in hundredths of
// its unit (1200, 2, 150): digits past the second decimal are dropped, and the value is held to
// low..high like number_in_range.
long long hundredths_in_range(const char* text, long long low, long long high);
