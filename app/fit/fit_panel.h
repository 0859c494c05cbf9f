#pragma once
// The panel of Analysis > Fit exponentials: a modeless window that belongs
// to one measurement window. The user picks the model (a sum of 1 to 3
// exponentials or a stretched exponential), the number of components (or
// Auto: the data choose among 1, 2 and 3, and the table says why), the
// window of times (empty ends reach the first and the last point; "Use
// zoomed range" takes the range the chart shows), the weights, whether to
// fit the running average or each average, and which parameters to hold at
// a value or keep within bounds; presses Fit and reads the parameter table,
// or why there is no fit. The window draws the fitted curve over its chart,
// and the residuals below it when asked; "Copy results" puts the table on
// the clipboard as tab-separated text under a header line; "Keep with
// document" hands the fit to the window's keeper, which stores it with the
// document. The fit is the window's (CWQDView::m_fit): the table empties
// when the window forgets it because the document's data changed. "Live"
// makes the fit, as Fit made it last, again after each average of the
// window's runs, off the window's thread; the table, the curve and the
// residuals follow.
//
// The panel opens with the form of the window's fit (a fit kept with the
// document brings the form it was made with). Once the form asks for
// something else, the fit shown is marked stale ("Fit again for 2
// components.") and the window draws it dashed, until Fit is pressed. The
// Fit button keeps its place whatever parameters the model shows, and the
// table scrolls within the panel's width.

#include <QDialog>
#include <optional>
#include <vector>

#include "analysis/fit_document.h"
#include "analysis/live_fit.h"
#include "app/fit/fit_controls.h"
#include "app/fit/fit_form_change.h"

class CWQDView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

class FitPanel : public QDialog {
public:
    // The panel of view, whose window parent is; view must outlive it.
    FitPanel(CWQDView& view, QWidget* parent);
    ~FitPanel() override;

    // Sets the title from the document's name ("Fit exponentials - WQD1").
    void UpdateTitle(const QString& documentTitle);

private:
    // The controls of one parameter: held at a value, or (τ and β) kept
    // within bounds.
    struct ParameterControls {
        std::string name;
        QWidget* label = nullptr;
        QCheckBox* fix = nullptr;
        QLineEdit* value = nullptr;
        QLineEdit* lower = nullptr;  // null for c and the amplitudes
        QLineEdit* upper = nullptr;
    };

    void BuildControls();
    // What the form asks for; nothing (with why in error) when a field is
    // not a number or the constraints do not fit the model.
    std::optional<FitFormState> ReadForm(FitFieldError& error) const;
    std::optional<FitFieldError> ReadConstraints(FitRequest& request) const;
    // The fit the form asks for, with the source; nothing (after saying
    // why) as ReadForm, or for Auto with each average.
    std::optional<DocumentFitJob> ReadJob();
    // Sets the form to what the window's fit was asked with.
    void ShowFormOfFit();
    // Marks the fit stale, or not, as the form now stands.
    void ShowWhetherStale();
    // Shows the parameters of the chosen model and component count only.
    void ShowModelParameters();
    void OnFit();
    void OnLive(bool live);
    void OnUseZoomedRange();
    void OnResiduals(bool shown);
    void OnCopyResults();
    void OnKeep();
    // The table and the message from the window's fit.
    void ShowOutcome();

    CWQDView& m_view;
    FitFormControls m_form;
    QComboBox* m_source = nullptr;
    std::vector<ParameterControls> m_parameters;
    QCheckBox* m_residuals = nullptr;
    QCheckBox* m_live = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_stale = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_keep = nullptr;
    bool m_bFitting = false;  // the window's fit is changing by this panel's Fit
};
