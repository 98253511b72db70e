/*
 * Supplies the parameter tables of six parametric equalisers and the constructors that apply them.
 * A table holds a minimum, maximum and default for each of four parameters; DefineParameters hands
 * it to the base class, which does the rest. The base is constructed with false, and the
 * constructor body then defines the parameters from the class's own table.
 */
#include "AudioEffects/FilterPresets.h"

namespace vistrel {

namespace {

    // Minimum, maximum and default of "frequency", "damping", "quality" and
    // "volume" of each preset.
    constexpr ParametricEqRanges kFlatFilter { { 0.5f, 3.0f, 2.0f }, { -18.0f, 18.0f, 0.0f }, { 0.1f, 5.0f, 1.0f },
        { -12.5f, 12.5f, 0.0f } };
    // Frequencies are log10(Hz / 20), the scale CGraphicEQ also uses for its bands. The range 1 ..
    // 2 is therefore 200 Hz to 2 kHz, starting at the top.
    constexpr ParametricEqRanges kWah { { 1.0f, 2.0f, 2.0f }, { -18.0f, 18.0f, 16.0f }, { 0.1f, 1.0f, 1.0f },
        { -12.5f, 12.5f, 0.0f } };
    // The ranges of the flat filter with other defaults: 200 Hz, damping -16.
    constexpr ParametricEqRanges kLowCut { { 0.5f, 3.0f, 1.0f }, { -18.0f, 18.0f, -16.0f }, { 0.1f, 5.0f, 4.0f },
        { -12.5f, 12.5f, 0.0f } };
    // Differs from the low cut only in its default frequency: 20 x 10^2.8, about 12.6 kHz.
    constexpr ParametricEqRanges kHighCut { { 0.5f, 3.0f, 2.8f }, { -18.0f, 18.0f, -16.0f }, { 0.1f, 5.0f, 4.0f },
        { -12.5f, 12.5f, 0.0f } };
    constexpr ParametricEqRanges kMidBoost { { 0.5f, 3.0f, 2.0f }, { -18.0f, 18.0f, 16.0f }, { 0.1f, 5.0f, 2.0f },
        { -12.5f, 12.5f, 0.0f } };
    // Differs from the mid boost only in its default frequency, about 12.6 kHz instead of 2 kHz.
    constexpr ParametricEqRanges kHighBoost { { 0.5f, 3.0f, 2.8f }, { -18.0f, 18.0f, 16.0f }, { 0.1f, 5.0f, 2.0f },
        { -12.5f, 12.5f, 0.0f } };

} // namespace

// Each constructor runs its own class's definitions (a virtual call in a
// constructor reaches the class being built) and then switches off.

CFilterNone::CFilterNone()
    : CParametricEQ(false)
{
    CFilterNone::DefineParameters();
    SetStateBits(FXSW_OFF);
}

void CFilterNone::DefineParameters() { DefineFrom(kFlatFilter); }

CFilterWah::CFilterWah()
    : CParametricEQ(false)
{
    CFilterWah::DefineParameters();
    SetStateBits(FXSW_OFF);
}

void CFilterWah::DefineParameters() { DefineFrom(kWah); }

CFilterLowCut::CFilterLowCut()
    : CParametricEQ(false)
{
    CFilterLowCut::DefineParameters();
    SetStateBits(FXSW_OFF);
}

void CFilterLowCut::DefineParameters() { DefineFrom(kLowCut); }

CFilterHighCut::CFilterHighCut()
    : CParametricEQ(false)
{
    CFilterHighCut::DefineParameters();
    SetStateBits(FXSW_OFF);
}

void CFilterHighCut::DefineParameters() { DefineFrom(kHighCut); }

CFilterMidBoost::CFilterMidBoost()
    : CParametricEQ(false)
{
    CFilterMidBoost::DefineParameters();
    SetStateBits(FXSW_OFF);
}

void CFilterMidBoost::DefineParameters() { DefineFrom(kMidBoost); }

CFilterHighBoost::CFilterHighBoost()
    : CParametricEQ(false)
{
    CFilterHighBoost::DefineParameters();
    SetStateBits(FXSW_OFF);
}

void CFilterHighBoost::DefineParameters() { DefineFrom(kHighBoost); }

} // namespace vistrel
