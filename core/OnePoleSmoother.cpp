/*
 * Returns the smoother to its declared defaults and zeroes its state.
 */
#include "core/OnePoleSmoother.h"

void OnePoleSmoother::reset () noexcept
{
    value = 0.0f;
    coefficient = 0.99f;
    inputWeight = 1.0f - 0.99f;
}
