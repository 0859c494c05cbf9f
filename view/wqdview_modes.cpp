// The measurement mode and trigger commands. Each sets one option of the
// window for the next run; nothing is redrawn, marked modified or sent.

#include "framework/cmdtarget.h"
#include "view/wqdview.h"

// The four modes share one field, so choosing one replaces the previous choice and no other flag
// needs clearing.
void CWQDView::OnModeNormal() {
    m_nMode = ModeNormal;
}

void CWQDView::OnModeBackground() {
    m_nMode = ModeBackground;
}

void CWQDView::OnModeScopePreamp() {
    m_nMode = ModeScopePreamp;
}

void CWQDView::OnModeScopeIntegrator() {
    m_nMode = ModeScopeIntegrator;
}

void CWQDView::OnPulseHeight() {
    // The negation yields 0 or 1, so the same command switches the option on and off.
    m_bPulseHeight = !m_bPulseHeight;
}

void CWQDView::OnExtTrigger() {
    m_bExtTrigger = !m_bExtTrigger;
}

void CWQDView::OnTriggerRising() {
    // Sets the edge instead of toggling it; choosing the same edge twice changes nothing.
    m_bFallingEdge = 0;
}

void CWQDView::OnTriggerFalling() {
    m_bFallingEdge = 1;
}

void CWQDView::OnUpdateModeNormal(CCmdUI* pCmdUI) {
    // Reads the field afresh at each update, so the mark follows the mode however it was set.
    pCmdUI->SetCheck(m_nMode == ModeNormal);
}

void CWQDView::OnUpdateModeBackground(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_nMode == ModeBackground);
}

void CWQDView::OnUpdateModeScopePreamp(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_nMode == ModeScopePreamp);
}

void CWQDView::OnUpdateModeScopeIntegrator(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_nMode == ModeScopeIntegrator);
}

void CWQDView::OnUpdatePulseHeight(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bPulseHeight != 0);
}

void CWQDView::OnUpdateExtTrigger(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bExtTrigger != 0);
}

// Tests the opposite of OnUpdateTriggerFalling on the same byte, so exactly one of the two edges
// is marked.
void CWQDView::OnUpdateTriggerRising(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bFallingEdge == 0);
}

void CWQDView::OnUpdateTriggerFalling(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bFallingEdge != 0);
}
