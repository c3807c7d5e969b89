// ccUtils.cpp: small numeric helpers.
#include "support/ccUtils.h"

// Copies the top set bit of x - 1 into all lower bits, then adds one: 5 gives 4, 7, 8.
unsigned int ccNextPOT(unsigned int x) {
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}
