#pragma once
// The window of a form view: a scrolling area whose canvas holds the
// template's controls and paints the view's drawing (CWnd::Paint on a
// QPainter surface) behind them. The canvas is at least the template's size,
// so a window smaller than the form shows scroll bars; the view's client
// rectangle is the visible part.

#include <QScrollArea>

#include "framework/qt/template_window_peer.h"

class FormViewPeer : public QScrollArea, public TemplateWindowPeer {
public:
    // Attaches to owner; control clicks go to sink.
    FormViewPeer(CWnd& owner, const DialogTemplate& dialogTemplate, CommandSink sink,
                 QWidget* parent = nullptr);
    ~FormViewPeer() override;

    // Detaches from the owner, which is about to go; the window paints nothing more.
    void DetachOwner();
    QWidget* Canvas() const { return m_canvas; }

    void Invalidate(bool erase) override;
    void UpdateWindow() override;
    CRect GetClientRect() override;
    // Fits the frame around this window (its sub-window, or its top-level
    // window) to the form; with shrinkOnly, only dimensions larger than the
    // form shrink. A maximised frame is left as it is.
    void ResizeParentToFit(bool shrinkOnly) override;
    void EndDialog(int result) override;

private:
    CWnd* m_owner;
    QWidget* m_canvas;
};
