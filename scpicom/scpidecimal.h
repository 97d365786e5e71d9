#ifndef SCPICOM_SCPIDECIMAL_H
#define SCPICOM_SCPIDECIMAL_H

#include <QByteArray>

// A decimal number as SCPI writes it: [+|-] digits [. digits] [E [+|-] digits].
struct ScpiDecimal {
    // Bytes the number takes at the start of the text; 0 when it is no number.
    int length = 0;
    // Beyond the range every command accepts (a decimal exponent above 43).
    bool outOfRange = false;
    // Written with a negative final decimal exponent: 2.5 is real, 2.5E1 is 25.
    bool real = false;
    double value = 0.0;
    // The whole number when not real and it fits 64 bits.
    long long whole = 0;
    bool wholeFits = true;

    static ScpiDecimal read(const char* text, int size);
};

#endif // SCPICOM_SCPIDECIMAL_H
