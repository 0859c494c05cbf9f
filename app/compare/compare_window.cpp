/*
 * Keeps a ComparisonSet in step with the documents that m_openDocuments reports and paints its
 * curves beside a checklist. The check boxes and the normalisation write into m_set and then ask
 * the canvas to repaint; painting fetches the curves through CurrentCurves, which syncs with the
 * open documents first. Subscriptions to the open documents ask for the same repaint, and exported
 * or copied pictures draw through DrawOverlay. A row of the list stands for the entry of m_set
 * with the same index, so FillList must run after the entries change.
 */
#include "app/compare/compare_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/fit/global_fit_dialog.h"
#include "app/pictures/chart_canvas.h"
#include "app/pictures/chart_pictures.h"
#include "framework/host.h"
#include "record/document_io.h"

namespace {

// Pairs of label and pattern separated by bars and closed by a double bar, the form that MFC file
// dialogs use.
constexpr const char* kDocumentFilter = "WQD files (*.wqd)|*.wqd|All files (*.*)|*.*||";
constexpr const char* kNothingChecked = "Check the documents to compare.";
constexpr const char* kPictureTitle = "comparison";
constexpr int kListWidth = 220;
constexpr int kInitialWidth = 1000;
constexpr int kInitialHeight = 620;
// The white border round the chart in a picture, as the canvas keeps on screen.
constexpr int kChartMargin = 8;

QPushButton* SideButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

CompareWindow::CompareWindow(std::function<std::vector<const CWQDDoc*>()> openDocuments,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_openDocuments(std::move(openDocuments)) {
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(QStringLiteral("Compare documents"));
    // Closing the window deletes it, so it must be created with new, and a plain pointer to it
    // dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kInitialWidth, kInitialHeight);

    auto* side = new QVBoxLayout;
    auto* listLabel = new QLabel(QStringLiteral("&Documents:"), this);
    side->addWidget(listLabel);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("compareList"));
    m_list->setAccessibleName(QStringLiteral("Documents"));
    listLabel->setBuddy(m_list);
    side->addWidget(m_list, 1);
    QPushButton* addFile = SideButton("&Add file...", "compareAddFile", this);
    side->addWidget(addFile);
    auto* normalizationLabel = new QLabel(QStringLiteral("&Normalisation:"), this);
    side->addWidget(normalizationLabel);
    m_normalization = new QComboBox(this);
    m_normalization->setObjectName(QStringLiteral("compareNormalization"));
    // Each item carries its enum value as data, so the handler does not depend on the order or the
    // wording of the items.
    m_normalization->addItem(QStringLiteral("None"), static_cast<int>(Normalization::None));
    m_normalization->addItem(QStringLiteral("To the first point"),
                             static_cast<int>(Normalization::First));
    m_normalization->addItem(QStringLiteral("To the maximum"),
                             static_cast<int>(Normalization::Max));
    normalizationLabel->setBuddy(m_normalization);
    side->addWidget(m_normalization);
    QPushButton* exportPicture = SideButton("&Export picture...", "compareExportPicture", this);
    QPushButton* copyPicture = SideButton("&Copy picture", "compareCopyPicture", this);
    side->addWidget(exportPicture);
    side->addWidget(copyPicture);
    QPushButton* fitTogether = SideButton("Fit &together...", "compareFit", this);
    fitTogether->setToolTip(
        QStringLiteral("Fits the checked documents at once, with shared time constants"));
    side->addWidget(fitTogether);

    auto* sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(kListWidth);
    m_canvas = new ChartCanvas(
        [this](CDC* pDC, const CRect& rect) {
            // The curves are fetched anew for each painting. The result tells the canvas whether a
            // comparison was drawn.
            return DrawComparison(pDC, rect, CurrentCurves(), m_set.m_normalization, m_bTimeLabels)
                .has_value();
        },
        kNothingChecked, this);
    m_canvas->setObjectName(QStringLiteral("compareChart"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(sideWidget);
    layout->addWidget(m_canvas, 1);

    connect(addFile, &QPushButton::clicked, this, [this] { OnAddFile(); });
    connect(exportPicture, &QPushButton::clicked, this,
            [this] { ExportChartPicture(Picture(), kPictureTitle, this); });
    connect(copyPicture, &QPushButton::clicked, this,
            [this] { CopyChartPicture(Picture(), this); });
    connect(fitTogether, &QPushButton::clicked, this, [this] { OnFitTogether(); });
    connect(m_list, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { OnItemChanged(item); });
    // Connected after the items were added: the first addItem moves the index from -1 to 0, and an
    // earlier connection would have run this handler while m_canvas was still null.
    connect(m_normalization, &QComboBox::currentIndexChanged, this, [this] {
        m_set.m_normalization = static_cast<Normalization>(m_normalization->currentData().toInt());
        m_canvas->update();
    });
    // Last, because it fills m_list, repaints m_canvas and starts the first subscriptions, so all
    // of them must exist by now.
    Refresh();
}

// The members are destroyed before the child widgets, which the QWidget destructor deletes, so
// m_listening is gone while m_canvas still exists.
CompareWindow::~CompareWindow() = default;

void CompareWindow::SyncOpenDocuments() {
    const std::vector<const CWQDDoc*> open = m_openDocuments();
    // The rows are rebuilt only when the set reports a change, as this function also runs during
    // each painting.
    if (m_set.SyncOpenDocuments(open)) {
        FillList();
        m_canvas->update();
    }
    // Listening to the documents open now, and to no others.
    std::map<const CDocument*, Subscription> listening;
    for (const CWQDDoc* doc : open) {
        // With A and B listened to and B and C open now, B's subscription is moved over, C gets a
        // new one, and A's goes with the old map at the assignment after the loop.
        auto kept = m_listening.find(doc);
        if (kept != m_listening.end()) {
            listening.emplace(doc, std::move(kept->second));
            continue;
        }
        listening.emplace(doc, doc->Listen([this](DocumentEvent event) {
            if (event == DocumentEvent::Saved) {
                SyncOpenDocuments();  // Save As renames it
            }
            // Every event repaints, whether or not its document is checked. update() only
            // schedules the painting, so a burst of events usually costs one drawing.
            m_canvas->update();
        }));
    }
    m_listening = std::move(listening);
}

void CompareWindow::Refresh() {
    SyncOpenDocuments();
}

void CompareWindow::SetTimeLabels(bool timeLabels) {
    if (timeLabels != m_bTimeLabels) {
        m_bTimeLabels = timeLabels;
        m_canvas->update();
    }
}

std::vector<ComparisonSet::CheckedDocument> CompareWindow::CheckedDocuments() {
    // A document may have closed since the last look.
    SyncOpenDocuments();
    return m_set.CheckedDocuments();
}

// The dialog is a child of this window and is reused on later clicks; should it be deleted on its
// own, the QPointer turns null and the next click makes another. It receives a function instead of
// a list, so it can ask for the documents that are checked at that moment.
void CompareWindow::OnFitTogether() {
    if (!m_fit) {
        m_fit = new GlobalFitDialog(
            [this] { return CheckedDocuments(); },
            QStringLiteral("Press Fit to fit the checked documents together."), this);
    }
    m_fit->Present();
}

std::vector<ComparisonCurve> CompareWindow::CurrentCurves() {
    // A document may have closed since the last look.
    SyncOpenDocuments();
    return m_set.Curves();
}

void CompareWindow::DrawOverlay(CDC* pDC, const CRect& rect) {
    // A rect from 0,0 to 600,400 leaves an area from 8,8 to 592,392.
    const CRect area{rect.left + kChartMargin, rect.top + kChartMargin, rect.right - kChartMargin,
                     rect.bottom - kChartMargin};
    if (!DrawComparison(pDC, area, CurrentCurves(), m_set.m_normalization, m_bTimeLabels)) {
        pDC->DrawText(kNothingChecked, area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CompareWindow::FillList() {
    // Without the blocker, setFlags would already report a change while the item has no check
    // state yet, and OnItemChanged would write that as unchecked into the entry being copied.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const ComparisonSet::Entry& entry : m_set.Entries()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.name), m_list);
        // ItemIsSelectable is left out, so a row can be checked but not selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
}

void CompareWindow::OnItemChanged(QListWidgetItem* item) {
    m_set.SetChecked(static_cast<std::size_t>(m_list->row(item)),
                     item->checkState() == Qt::Checked);
    m_canvas->update();
}

void CompareWindow::OnAddFile() {
    FileDialogRequest request;
    request.defaultExt = "wqd";
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    request.filter = kDocumentFilter;
    if (const std::optional<std::string> path = AfxHost().RunFileDialog(request)) {
        AddDocumentFile(*path);
    }
}

void CompareWindow::AddDocumentFile(const std::string& path, const std::string& name) {
    // A null document leaves the set and the list as they were; otherwise the set takes over
    // ownership.
    if (std::unique_ptr<CWQDDoc> doc = ReadDocumentFile(path)) {
        m_set.AddFile(std::move(doc), name);
        FillList();
        m_canvas->update();
    }
}

ChartPicture CompareWindow::Picture() {
    // The size is fixed now, but the curves are read when the picture is drawn. The function holds
    // this, so the picture must not outlive the window.
    return {{m_canvas->width(), m_canvas->height()},
            [this](CDC* pDC, const CRect& rect) { DrawOverlay(pDC, rect); }};
}
