/*
 * Takes the device selected at the moment of the call, not one held by the view, and reads any
 * nonzero option flag as set.
 */
#include "view/run_details_start.h"

#include "device/bridge_selection.h"
#include "view/wqdview.h"

RunDetailsStart RunDetailsStartOf(const CWQDView& view) {
    RunDetailsStart start;
    start.device = DeviceValue(SelectedDevice());
    start.rateIndex = view.m_nRateIndex;
    start.extTrigger = view.m_bExtTrigger != 0;
    start.fallingEdge = view.m_bFallingEdge != 0;
    start.pulseHeight = view.m_bPulseHeight != 0;
    start.averagesPlanned = view.m_nAverages;
    return start;
}
