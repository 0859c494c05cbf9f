/*
 * Shows a dialog object as a modal window and hands its result code back. The constructor builds
 * the controls and fixes the size; Run attaches the window to the dialog, lets the dialog set
 * itself up and then enters the event loop. Commands from the controls go to the dialog, whose
 * code ends the loop through EndDialog.
 */
#include "framework/qt/modal_dialog_peer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "framework/dialog.h"
#include "framework/dialog_template.h"
#include "framework/host.h"

ModalDialogPeer::ModalDialogPeer(CDialog& dialog, const DialogTemplate& dialogTemplate,
                                 QWidget* parent)
    // A caption with the system menu and the close button only.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dialog(dialog) {
    setWindowTitle(QString::fromStdString(dialogTemplate.caption));
    BuildControls(*this, dialogTemplate,
                  [this](int id) { m_dialog.OnCmdMsg(static_cast<UINT>(id), nullptr); });
    // Within the screen's free area, its caption included.
    const QScreen* shownOn = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    setFixedSize(shownOn ? FitScrollFramesWithin(shownOn->availableGeometry().height() - caption)
                         : TemplateSize());
}

ModalDialogPeer::~ModalDialogPeer() {
    if (m_dialog.GetPeer() == this) {
        m_dialog.AttachPeer(nullptr);
    }
}

int ModalDialogPeer::Run() {
    m_dialog.AttachPeer(this);
    if (m_dialog.OnInitDialog()) {
        FocusFirstControl();
    }
    // OnInitDialog may have called EndDialog already; exec would then show a dialog that has
    // ended.
    if (!m_ended) {
        exec();
    }
    m_dialog.AttachPeer(nullptr);
    return m_ended ? m_result : IDCANCEL;
}

void ModalDialogPeer::Invalidate(bool) {
    update();
}

void ModalDialogPeer::UpdateWindow() {
    repaint();
}

CRect ModalDialogPeer::GetClientRect() {
    return {0, 0, width(), height()};
}

void ModalDialogPeer::ResizeParentToFit(bool) {}

void ModalDialogPeer::EndDialog(int result) {
    m_ended = true;
    m_result = result;
    done(result);
}

void ModalDialogPeer::reject() {
    // The base class's reject is not called, so the window stays open unless the dialog's Cancel
    // handler calls EndDialog.
    m_dialog.OnCmdMsg(IDCANCEL, nullptr);
}
