/*
 * Declares six variants of the parametric equaliser that add no data and no processing of their
 * own. A variant overrides the parameter definitions, the type id, the object size and the choice
 * of the parameter behind a control axis; everything else is inherited. The constructor calls the
 * class's own DefineParameters, so an object has its ranges as soon as it is built.
 */
#pragma once
// The filter presets: parametric equalisers with their own parameter
// ranges and defaults and their own easy-control mapping. Each starts
// switched off. Axis 0 moves "frequency"; axis 1 moves "quality" for the wah
// and "damping" for the others.

#include "AudioEffects/ParametricEQ.h"

namespace vistrel {

class CFilterNone : public CParametricEQ {
public:
    CFilterNone();
    void DefineParameters() override;
    // The six ids run from 122 to 127 and tell the variants apart, so a new variant needs an id of
    // its own.
    int32_t GetTypeId() override { return 122; }
    // Has to be overridden in each class, since sizeof is fixed at compile time for the class it
    // names.
    int32_t GetObjectSize() override { return int32_t(sizeof(CFilterNone)); }

protected:
    int32_t ControlledParameter(int32_t axis) override { return FrequencyAxisAnd(axis, kEqDamping); }
};

class CFilterWah : public CParametricEQ {
public:
    CFilterWah();
    void DefineParameters() override;
    int32_t GetTypeId() override { return 123; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CFilterWah)); }

protected:
    // The wah's quality covers just 0.1 .. 1, against 0.1 .. 5 in the other variants, so axis 1
    // sweeps a much narrower span here.
    int32_t ControlledParameter(int32_t axis) override { return FrequencyAxisAnd(axis, kEqQuality); }
};

class CFilterLowCut : public CParametricEQ {
public:
    CFilterLowCut();
    void DefineParameters() override;
    int32_t GetTypeId() override { return 124; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CFilterLowCut)); }

protected:
    int32_t ControlledParameter(int32_t axis) override { return FrequencyAxisAnd(axis, kEqDamping); }
};

class CFilterHighCut : public CParametricEQ {
public:
    CFilterHighCut();
    void DefineParameters() override;
    int32_t GetTypeId() override { return 125; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CFilterHighCut)); }

protected:
    int32_t ControlledParameter(int32_t axis) override { return FrequencyAxisAnd(axis, kEqDamping); }
};

class CFilterMidBoost : public CParametricEQ {
public:
    CFilterMidBoost();
    void DefineParameters() override;
    int32_t GetTypeId() override { return 126; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CFilterMidBoost)); }

protected:
    int32_t ControlledParameter(int32_t axis) override { return FrequencyAxisAnd(axis, kEqDamping); }
};

class CFilterHighBoost : public CParametricEQ {
public:
    CFilterHighBoost();
    void DefineParameters() override;
    int32_t GetTypeId() override { return 127; }
    int32_t GetObjectSize() override { return int32_t(sizeof(CFilterHighBoost)); }

protected:
    int32_t ControlledParameter(int32_t axis) override { return FrequencyAxisAnd(axis, kEqDamping); }
};

} // namespace vistrel
