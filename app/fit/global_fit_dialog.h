#pragma once
// Fit together, from the compare window, the measurement browser and the
// series window: the running averages of the documents checked or selected
// there fitted at once, with the time constants (and β)
// that are ticked shared by all of them and everything else each document's
// own. The user picks the model, the number of components, the window of
// times and the weights, presses Fit and reads the table: the shared
// parameters once, then each document's, with the statistics; or why there
// is no fit. Beside the table a chart draws each document's data with its
// part of the fit and the residuals (view/fit_together_chart.h). "Copy
// results" puts the table on the clipboard as tab-separated text, "Copy CSV"
// and "Save CSV..." as comma-separated values. The documents are read when
// Fit is pressed, as they are then. The dialog opens large enough for the
// table a fit of its documents gives, and grows for a larger one, within the
// screen.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "analysis/fit_document.h"
#include "app/fit/fit_controls.h"
#include "view/comparison_set.h"
#include "view/fit_together_chart.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class GlobalFitDialog : public QDialog {
public:
    using Documents = std::function<std::vector<ComparisonSet::CheckedDocument>()>;

    // prompt is the message shown before the first fit.
    GlobalFitDialog(Documents documents, const QString& prompt, QWidget* parent);

    // Shows the dialog in front, ready for the user; the first time at the
    // size of the table a fit of the documents with the form's choices gives.
    void Present();

private:
    void BuildControls();
    // Shows the shared choices of the chosen model and component count only.
    void ShowSharedChoices();
    // The names of the parameters ticked as shared (and shown).
    std::vector<std::string> SharedNames() const;
    void OnFit();
    void OnCopyResults();
    void OnCopyCsv();
    void OnSaveCsv();
    // The rows of the table a fit of that many documents gives with the
    // form's choices.
    int RowsOfAFit(std::size_t documents) const;
    // Grows the window, within the screen, to show the table with rows rows
    // (the rows it holds when it holds some).
    void GrowForTable(int rows);

    Documents m_documents;
    FitFormControls m_form;
    std::vector<QCheckBox*> m_shared;  // tau1 ... tau3, beta
    QLabel* m_message = nullptr;
    QTableWidget* m_table = nullptr;
    QWidget* m_chart = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_copyCsv = nullptr;
    QPushButton* m_saveCsv = nullptr;
    bool m_bPresented = false;
    std::string m_results;                 // the table as text, for the clipboard
    std::string m_csv;                     // the table as CSV
    std::vector<FittedDocument> m_fitted;  // what the chart draws
};

// Fit together of document files (the browser's selection, a series' steps):
// reads each as File > Open does (a file that cannot be read is reported and
// left out) and presents a dialog that fits them and owns them until it is
// closed. With fewer than two readable files, says so and shows nothing.
void FitFilesTogether(const std::vector<std::string>& paths, QWidget* parent);
