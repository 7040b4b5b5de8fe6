/*
 * Instantiates the cofactor template for plain float, out of line.
 */
#include "Lumivex/Math/Matrix4.h"

#include "Lumivex/Math/Invert4x4Cofactors.h"

namespace LumivexCore
{
    // The arrays must not overlap: out[0] is written while a[0] is still needed for out[5].
    void Invert4x4(const float in[16], float out[16]) { Invert4x4Cofactors(in, out); }
}
