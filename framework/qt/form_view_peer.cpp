#include "framework/qt/form_view_peer.h"

#include <QLayout>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <functional>
#include <utility>

#include "framework/dialog_template.h"
#include "framework/qt/painter_dc.h"
#include "framework/wnd.h"

namespace {

// Keys and buttons of a pointer event as MK_* bits.
UINT PointerFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    UINT flags = 0;
    if (buttons & Qt::LeftButton) {
        flags |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        flags |= MK_RBUTTON;
    }
    if (modifiers & Qt::ShiftModifier) {
        flags |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        flags |= MK_CONTROL;
    }
    return flags;
}

CPoint PointOf(const QSinglePointEvent& event) {
    const QPoint point = event.position().toPoint();
    return {point.x(), point.y()};
}

// The drawing behind the controls: paints the owner's content and passes the
// pointer to it, hovering included.
class FormCanvas : public QWidget {
public:
    explicit FormCanvas(std::function<CWnd*()> owner) : m_owner(std::move(owner)) {
        setAutoFillBackground(true);
        setMouseTracking(true);
        // A click on the drawing (a drag on the chart) takes the focus from
        // the field that had it, so that the window's keys (Home) reach the
        // chart; Tab still goes through the controls alone.
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (CWnd* owner = m_owner()) {
            CPainterDC dc(painter, CSize{width(), height()});
            owner->Paint(&dc);
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (CWnd* owner = m_owner()) {
            owner->OnMouseMove(Flags(*event), PointOf(*event));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        CWnd* owner = m_owner();
        if (owner && event->button() == Qt::LeftButton) {
            owner->OnLButtonDown(Flags(*event), PointOf(*event));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        CWnd* owner = m_owner();
        if (owner && event->button() == Qt::LeftButton) {
            owner->OnLButtonUp(Flags(*event), PointOf(*event));
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        CWnd* owner = m_owner();
        if (owner && event->button() == Qt::LeftButton) {
            owner->OnLButtonDblClk(Flags(*event), PointOf(*event));
        }
    }
    void wheelEvent(QWheelEvent* event) override {
        CWnd* owner = m_owner();
        const UINT flags = PointerFlags(event->buttons(), event->modifiers());
        // Some window systems turn the wheel into a sideways one while Shift is held.
        const QPoint angle = event->angleDelta();
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        // Unused turns scroll the form.
        event->setAccepted(owner && owner->OnMouseWheel(flags, delta, PointOf(*event)));
    }
    void leaveEvent(QEvent*) override { PointerLeft(); }
    // The pointer entering a control leaves the drawing, though not the canvas.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Enter && watched->parent() == this) {
            PointerLeft();
        }
        return false;
    }

private:
    void PointerLeft() {
        if (CWnd* owner = m_owner()) {
            owner->OnMouseLeave();
        }
    }
    static UINT Flags(const QMouseEvent& event) {
        return PointerFlags(event.buttons(), event.modifiers());
    }

    std::function<CWnd*()> m_owner;
};

// The frame that holds widget: its MDI sub-window, else its top-level window.
QWidget* FrameOf(QWidget* widget) {
    // Starts at the parent, so a widget is never its own frame, and stops at the nearest match, so
    // a form in a sub-window does not reach the main window. A widget without a parent gives
    // nullptr.
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(w) || w->isWindow()) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

FormViewPeer::FormViewPeer(CWnd& owner, const DialogTemplate& dialogTemplate, CommandSink sink,
                           QWidget* parent)
    : QScrollArea(parent), m_owner(&owner) {
    m_canvas = new FormCanvas([this] { return m_owner; });
    BuildControls(*m_canvas, dialogTemplate, std::move(sink));
    for (QWidget* control : m_canvas->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->installEventFilter(m_canvas);
    }
    m_canvas->setMinimumSize(TemplateSize());
    // The controls take the focus, the scrolling area around them does not:
    // Tab goes from the last control back to the first.
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(m_canvas);
    owner.AttachPeer(this);
}

FormViewPeer::~FormViewPeer() {
    DetachOwner();
}

void FormViewPeer::DetachOwner() {
    // The owner may have another peer by now, which must stay attached. Once m_owner is null, a
    // second call does nothing.
    if (m_owner && m_owner->GetPeer() == this) {
        m_owner->AttachPeer(nullptr);
    }
    m_owner = nullptr;
}

// Only schedules a paint, and Qt may merge several calls into one; UpdateWindow paints before it
// returns.
void FormViewPeer::Invalidate(bool) {
    m_canvas->update();
}

void FormViewPeer::UpdateWindow() {
    m_canvas->repaint();
}

CRect FormViewPeer::GetClientRect() {
    QSize size = viewport()->size();
    return {0, 0, size.width(), size.height()};
}

void FormViewPeer::ResizeParentToFit(bool shrinkOnly) {
    QWidget* frame = FrameOf(this);
    // A maximised frame keeps the size of the area it fills.
    if (!frame || frame->isMaximized()) {
        return;
    }
    // The frame's layout gives this window its size even while the frame is
    // not on the screen yet.
    if (frame->layout()) {
        frame->layout()->activate();
    }
    QSize needed = TemplateSize() + (frame->size() - size());
    frame->resize(shrinkOnly ? frame->size().boundedTo(needed) : needed);
}

// No modal loop runs here, so there is nothing to end.
void FormViewPeer::EndDialog(int) {}
