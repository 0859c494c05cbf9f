#pragma once
// The panel of Analysis > Fit exponentials: a modeless window that belongs
// to one measurement window. The user picks the number of components and the
// window of times (empty ends reach the first and the last point; "Use
// zoomed range" takes the range the chart shows), presses Fit and reads the
// parameter table, or why there is no fit. The window draws the fitted curve
// over its chart, and the residuals below it when asked; "Copy results" puts
// the table on the clipboard as tab-separated text under a header line.
// The fit is the window's (CWQDView::m_fit): the table empties when the
// window forgets it because the document's data changed.

#include <QDialog>
#include <optional>

#include "analysis/fit_document.h"

class CWQDView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

class FitPanel : public QDialog {
public:
    // The panel of view, whose window parent is; view must outlive it.
    FitPanel(CWQDView& view, QWidget* parent);
    ~FitPanel() override;

    // Sets the title from the document's name ("Fit exponentials - WQD1").
    void UpdateTitle(const QString& documentTitle);

private:
    void BuildControls();
    // The request of the controls; nothing (after saying why) when an end of
    // the window is not a number.
    std::optional<FitRequest> ReadRequest();
    void OnFit();
    void OnUseZoomedRange();
    void OnResiduals(bool shown);
    void OnCopyResults();
    // The table and the message from the window's fit.
    void ShowOutcome();

    CWQDView& m_view;
    QSpinBox* m_components = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QCheckBox* m_residuals = nullptr;
    QLabel* m_message = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_copy = nullptr;
};
