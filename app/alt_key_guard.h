#pragma once
// Alt with a letter is the keyboard's way to the menus and the labelled
// controls; when no mnemonic takes it, it must not fall through to the
// focused field as typed text (Alt+M replacing a selected value with "m").
// Installed on the application, it drops such key presses aimed at fields
// that take text. AltGr, which types characters on many layouts, is left
// alone, and so is Ctrl+Alt.

#include <QObject>

class AltKeyGuard : public QObject {
public:
    explicit AltKeyGuard(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
