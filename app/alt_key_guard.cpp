/*
 * Swallows a key press when its target is a text widget, Alt is held without Ctrl or Meta and the
 * key would type something; other events pass on.
 */
#include "app/alt_key_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool TakesText(const QObject* target) {
    return qobject_cast<const QLineEdit*>(target) ||
           qobject_cast<const QAbstractSpinBox*>(target) ||
           qobject_cast<const QTextEdit*>(target) || qobject_cast<const QPlainTextEdit*>(target) ||
           qobject_cast<const QComboBox*>(target);
}

}  // namespace

bool AltKeyGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !TakesText(watched)) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // Alt+Down carries no text and still reaches the field, while Alt+M carries "m" and is dropped
    // by returning true.
    return (modifiers & Qt::AltModifier) &&
           !(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !key->text().isEmpty();
}
