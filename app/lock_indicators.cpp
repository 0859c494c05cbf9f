/*
 * Keeps three status bar labels in step with the lock keys. An event filter on the whole
 * application records the lock state from key events, and the labels change only at the next call
 * of Update, which the main window makes from its regular update.
 */
#include "app/lock_indicators.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

#include "app/resources/command_ids.h"
#include "app/resources/strings.h"

namespace {

// The X window system's modifier bits of the two lock keys it reports.
constexpr quint32 kXLockMask = 0x02;
constexpr quint32 kXNumLockMask = 0x10;

QLabel* AddPane(QStatusBar& bar, UINT id) {
    QString text = QString::fromStdString(LoadResString(id));
    auto* pane = new QLabel(text, &bar);
    pane->setObjectName(QStringLiteral("indicator%1").arg(id));
    // Show empties the label, so the text is kept here to be put back when the key is on again.
    pane->setProperty("indicatorText", text);
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 8);
    bar.addPermanentWidget(pane);
    return pane;
}

void Show(QLabel* pane, bool on) {
    QString text = on ? pane->property("indicatorText").toString() : QString();
    // Update runs many times a second, so an unchanged label is left alone.
    if (pane->text() != text) {
        pane->setText(text);
    }
}

}  // namespace

LockIndicators::LockIndicators(QStatusBar& bar)
    : QObject(&bar),
      m_caps(AddPane(bar, ID_INDICATOR_CAPS)),
      m_num(AddPane(bar, ID_INDICATOR_NUM)),
      m_scroll(AddPane(bar, ID_INDICATOR_SCRL)) {
    qApp->installEventFilter(this);
    Update();
}

LockIndicators::~LockIndicators() {
    qApp->removeEventFilter(this);
}

void LockIndicators::Update() {
    Show(m_caps, m_bCapsLock);
    Show(m_num, m_bNumLock);
    Show(m_scroll, m_bScrollLock);
}

bool LockIndicators::eventFilter(QObject* watched, QEvent* event) {
    bool press = event->type() == QEvent::KeyPress;
    // Each key reaches the window first, then the widgets it passes through.
    if ((press || event->type() == QEvent::KeyRelease) && watched->isWindowType() &&
        QGuiApplication::platformName() == QLatin1String("xcb")) {
        auto* key = static_cast<QKeyEvent*>(event);
        m_bCapsLock = (key->nativeModifiers() & kXLockMask) != 0;
        m_bNumLock = (key->nativeModifiers() & kXNumLockMask) != 0;
        // Scroll Lock has no bit read here, so its state is toggled on each press. Auto-repeat is
        // left out, or holding the key would flip it again and again.
        if (press && key->key() == Qt::Key_ScrollLock && !key->isAutoRepeat()) {
            m_bScrollLock = !m_bScrollLock;
        }
    }
    // The filter only watches; true would swallow the key before its window saw it.
    return false;
}
