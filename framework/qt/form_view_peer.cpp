#include "framework/qt/form_view_peer.h"

#include <QLayout>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <functional>
#include <utility>

#include "framework/dialog_template.h"
#include "framework/qt/painter_dc.h"

namespace {

class FormCanvas : public QWidget {
public:
    explicit FormCanvas(std::function<void(QPainter&, CSize)> paint) : m_paint(std::move(paint)) {
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_paint(painter, CSize{width(), height()});
    }

private:
    std::function<void(QPainter&, CSize)> m_paint;
};

// The frame that holds widget: its MDI sub-window, else its top-level window.
QWidget* FrameOf(QWidget* widget) {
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
    m_canvas = new FormCanvas([this](QPainter& painter, CSize size) {
        if (m_owner) {
            CPainterDC dc(painter, size);
            m_owner->Paint(&dc);
        }
    });
    BuildControls(*m_canvas, dialogTemplate, std::move(sink));
    m_canvas->setMinimumSize(TemplateSize());
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(m_canvas);
    owner.AttachPeer(this);
}

FormViewPeer::~FormViewPeer() {
    DetachOwner();
}

void FormViewPeer::DetachOwner() {
    if (m_owner && m_owner->GetPeer() == this) {
        m_owner->AttachPeer(nullptr);
    }
    m_owner = nullptr;
}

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
    if (!frame) {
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

void FormViewPeer::EndDialog(int) {}
