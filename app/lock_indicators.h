#pragma once
// The status bar's indicator panes "CAP", "NUM" and "SCRL": each shows its
// text while its lock key is on, and stays empty (keeping its width) while
// it is off. The lock state is read from the keyboard events the program
// receives, as the X window system reports it with every key; until the
// first key the panes show nothing.

#include <QObject>

class QLabel;
class QStatusBar;

class LockIndicators : public QObject {
public:
    // Adds the three panes to the right of the status bar.
    explicit LockIndicators(QStatusBar& bar);
    ~LockIndicators() override;

    // Shows the panes for the lock state last seen.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caps;
    QLabel* m_num;
    QLabel* m_scroll;
    bool m_bCapsLock = false;
    bool m_bNumLock = false;
    bool m_bScrollLock = false;
};
