#pragma once
// A window's fit and the fit kept in its document's measurement details.
// "Keep with document" stores the window's fit there and marks the document
// modified, so that it is saved with it. A window made on a document that
// holds a kept fit shows it again while the document's data are those it was
// made from. A kept fit whose data changed (a new run, another mode) is
// dropped from the details: when the window is made, and whenever the
// document announces a change. One that cannot be read stays in the details
// as it was read and is not shown; the program's log says why on opening,
// and so does the fit panel.

#include "framework/observer_list.h"

class CWQDDoc;
class WindowFit;

class KeptFitConnection {
public:
    // Connects fit to doc until this object goes or Connect is called again.
    void Connect(WindowFit& fit, CWQDDoc& doc);

private:
    Subscription m_listening;
};
