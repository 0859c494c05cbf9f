#pragma once
// The command numbers that the measurement form view handles (the Start
// button is control IDC_START, 1002).

#include "framework/types.h"

constexpr UINT ID_MODE_NORMAL = 32775;
constexpr UINT ID_MODE_BACKGROUND = 32776;
constexpr UINT ID_MODE_SCOPE_PREAMP = 32777;
constexpr UINT ID_MODE_SCOPE_INTEGRATOR = 32778;
constexpr UINT ID_SCOPE_SAMPLE_RATE = 32779;
constexpr UINT ID_TIMING_SETUP = 32780;
constexpr UINT ID_CALIBRATE_OFFSET = 32785;
constexpr UINT ID_EXT_TRIGGER = 32794;
constexpr UINT ID_TRIGGER_RISING = 32795;
constexpr UINT ID_TRIGGER_FALLING = 32796;
constexpr UINT ID_PULSE_HEIGHT = 32800;
