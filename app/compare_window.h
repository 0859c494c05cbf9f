#pragma once
// Window > Compare: a window that overlays the running averages of several
// documents, each in a colour of its own with a legend naming them
// (view/comparison_chart.h). A checklist on the left holds the open
// documents, which join and leave as they open and close, and documents read
// from files with "Add file..."; the normalisation is none, to the first
// point or to the maximum. The window looks at the documents every
// kPollMs and draws again when a checked one's data changed, so that it
// follows a run as it goes.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "view/comparison_set.h"

class CWQDDoc;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QTimer;

class CompareWindow : public QWidget {
public:
    static constexpr int kPollMs = 500;

    // openDocuments gives the documents open now, oldest first.
    CompareWindow(std::function<std::vector<const CWQDDoc*>()> openDocuments, QWidget* parent);
    ~CompareWindow() override;

    // Reads the documents now: the list, and the overlay when something changed.
    void Refresh();
    // Reads a document file for the comparison alone, checked; a file that
    // cannot be read is reported as File > Open reports it.
    void AddDocumentFile(const std::string& path);
    // The curves of the checked documents that are open now, and the normalisation.
    std::vector<ComparisonCurve> CurrentCurves();
    Normalization CurrentNormalization() const { return m_set.m_normalization; }
    const ComparisonSet& Documents() const { return m_set; }

private:
    void OnAddFile();
    void OnItemChanged(QListWidgetItem* item);
    // Takes the documents open now into the set and the list.
    void SyncOpenDocuments();
    void FillList();

    std::function<std::vector<const CWQDDoc*>()> m_openDocuments;
    ComparisonSet m_set;
    QListWidget* m_list = nullptr;
    QComboBox* m_normalization = nullptr;
    QWidget* m_canvas = nullptr;
    QTimer* m_poll = nullptr;
};
