// ccUtils.h: small numeric helpers of the rendering code.
#pragma once

// The smallest power of two that is at least x; 0 for 0 and for x > 2^31.
unsigned int ccNextPOT(unsigned int x);
