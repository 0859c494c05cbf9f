#pragma once
// Window > Compare: a window that overlays the running averages of several
// documents, each in a colour of its own with a legend naming them
// (view/comparison_chart.h). A checklist on the left holds the open
// documents, which join and leave as they open and close, and documents read
// from files with "Add file..."; the normalisation is none, to the first
// point or to the maximum. The overlay can be exported or copied as a
// picture, and labels its time axis as View > Time labels was last chosen.
// It listens to the open documents and draws again when one changes, so
// that it follows a run as it goes; the shell tells it when documents open
// or close. "Fit together..." fits the checked documents at once with shared
// time constants (app/global_fit_dialog.h).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/pictures/chart_pictures.h"
#include "framework/observer_list.h"
#include "view/comparison_set.h"

class CDC;
class CDocument;
class CWQDDoc;
class GlobalFitDialog;
class QComboBox;
class QListWidget;
class QListWidgetItem;

class CompareWindow : public QWidget {
public:
    // openDocuments gives the documents open now, oldest first.
    CompareWindow(std::function<std::vector<const CWQDDoc*>()> openDocuments, QWidget* parent);
    ~CompareWindow() override;

    // The open documents changed: the list follows them.
    void Refresh();
    // Reads a document file for the comparison alone, checked, named name
    // (by its file name when empty); a file that cannot be read is reported
    // as File > Open reports it.
    void AddDocumentFile(const std::string& path, const std::string& name = {});
    // Time labels on the overlay's time axis.
    void SetTimeLabels(bool timeLabels);

    // The curves of the checked documents that are open now, and the normalisation.
    std::vector<ComparisonCurve> CurrentCurves();
    // The checked documents that are open now, for fitting them together.
    std::vector<ComparisonSet::CheckedDocument> CheckedDocuments();
    const ComparisonSet& Documents() const { return m_set; }
    // The overlay, or the hint that nothing is checked, drawn into rect.
    void DrawOverlay(CDC* pDC, const CRect& rect);

private:
    void OnAddFile();
    void OnFitTogether();
    void OnItemChanged(QListWidgetItem* item);
    // Takes the documents open now into the set, the list and the listening.
    void SyncOpenDocuments();
    void FillList();
    // The overlay at the window's size, for Export picture and Copy picture.
    ChartPicture Picture();

    std::function<std::vector<const CWQDDoc*>()> m_openDocuments;
    ComparisonSet m_set;
    bool m_bTimeLabels = false;
    std::map<const CDocument*, Subscription> m_listening;
    QListWidget* m_list = nullptr;
    QComboBox* m_normalization = nullptr;
    QWidget* m_canvas = nullptr;
    QPointer<GlobalFitDialog> m_fit;  // made when first asked for
};
