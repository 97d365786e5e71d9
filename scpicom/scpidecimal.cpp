/*
 * Reads a SCPI decimal from the start of a byte range, bounded by size rather than by a
 * terminator. It reduces the number to its significant digits and one decimal exponent, so range
 * and realness are decided before any conversion. The double is built from a rebuilt scientific
 * text. Whole numbers are built separately as exact 64-bit integers.
 */
#include "scpicom/scpidecimal.h"

#include <cctype>
#include <limits>

namespace {

// Largest allowed exponent of the leading significant digit; for example 1E43 is accepted and 1E44
// is outOfRange.
constexpr int kLargestExponent = 43;
// Exponents are clamped while reading; far beyond any range that matters.
constexpr long long kExponentClamp = 1000000;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

ScpiDecimal ScpiDecimal::read(const char* text, int size)
{
    ScpiDecimal number;
    int pos = 0;
    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    QByteArray significant;
    long long fractionDigits = 0;
    int mantissaDigits = 0;
    for (; pos < size && isDigit(text[pos]); ++pos, ++mantissaDigits) {
        // Leading zeros are dropped, so significant holds only the digits from the first non-zero
        // one; for example 0.0250 keeps "250" with four fraction digits, giving 250e-4.
        if (!significant.isEmpty() || text[pos] != '0')
            significant.append(text[pos]);
    }
    if (pos < size && text[pos] == '.') {
        ++pos;
        for (; pos < size && isDigit(text[pos]); ++pos, ++mantissaDigits, ++fractionDigits) {
            if (!significant.isEmpty() || text[pos] != '0')
                significant.append(text[pos]);
        }
    }
    // A sign or a point without any digit is no number, so length stays 0.
    if (mantissaDigits == 0)
        return number;

    long long exponent = 0;
    if (pos < size && (text[pos] == 'E' || text[pos] == 'e')) {
        int expPos = pos + 1;
        bool expNegative = false;
        if (expPos < size && (text[expPos] == '+' || text[expPos] == '-')) {
            expNegative = text[expPos] == '-';
            ++expPos;
        }
        // An 'E' without digits is not part of the number.
        if (expPos < size && isDigit(text[expPos])) {
            for (; expPos < size && isDigit(text[expPos]); ++expPos) {
                // Digits past the clamp are still consumed, so length covers them, but the
                // exponent stops growing.
                if (exponent < kExponentClamp)
                    exponent = exponent * 10 + (text[expPos] - '0');
            }
            if (expNegative)
                exponent = -exponent;
            pos = expPos;
        }
    }
    number.length = pos;

    const long long decimalExponent = exponent - fractionDigits;
    // Realness follows from the final exponent, not from the point: 2.50E2 gives -2 + 2 = 0, so it
    // is whole with value 250.
    number.real = decimalExponent < 0;
    // An all-zero mantissa leaves value and whole at 0, whatever the exponent.
    if (significant.isEmpty())
        return number;

    const long long leadingExponent = decimalExponent + significant.size() - 1;
    if (leadingExponent > kLargestExponent) {
        number.outOfRange = true;
        return number;
    }
    // A number below the range reads as zero without setting outOfRange.
    if (leadingExponent < -kLargestExponent)
        return number;

    QByteArray scientific = significant;
    scientific.append('e').append(QByteArray::number(decimalExponent));
    number.value = scientific.toDouble();
    if (negative)
        number.value = -number.value;

    if (!number.real) {
        // Whole numbers are built exactly; 18 digits always fit 64 bits.
        if (significant.size() + decimalExponent > 18) {
            number.wholeFits = false;
        } else {
            long long whole = significant.toLongLong();
            for (long long i = 0; i < decimalExponent; ++i)
                whole *= 10;
            number.whole = negative ? -whole : whole;
        }
    }
    return number;
}
