/*
 * Overlays the curves of the checked documents on a canvas and follows them by polling. A timer
 * calls Refresh, which syncs m_set with the open documents and repaints when the set reports
 * changes; a check box takes the same way, while a new normalisation repaints directly. Painting
 * goes through CurrentCurves, which syncs once more before it hands out curves. Rows of the list
 * and entries of m_set share their index, which FillList sets up and OnItemChanged relies on.
 */
#include "app/compare_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/chart_canvas.h"
#include "framework/host.h"
#include "record/document_io.h"

namespace {

constexpr const char* kDocumentFilter = "WQD files (*.wqd)|*.wqd|All files (*.*)|*.*||";
constexpr const char* kNothingChecked = "Check the documents to compare.";
constexpr int kListWidth = 220;
constexpr int kInitialWidth = 1000;
constexpr int kInitialHeight = 620;

}  // namespace

CompareWindow::CompareWindow(std::function<std::vector<const CWQDDoc*>()> openDocuments,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), m_openDocuments(std::move(openDocuments)) {
    setObjectName(QStringLiteral("compareWindow"));
    setWindowTitle(QStringLiteral("Compare documents"));
    // The window deletes itself when closed, so it has to live on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kInitialWidth, kInitialHeight);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Documents:"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("compareList"));
    side->addWidget(m_list, 1);
    auto* addFile = new QPushButton(QStringLiteral("Add file..."), this);
    addFile->setObjectName(QStringLiteral("compareAddFile"));
    side->addWidget(addFile);
    side->addWidget(new QLabel(QStringLiteral("Normalisation:"), this));
    m_normalization = new QComboBox(this);
    m_normalization->setObjectName(QStringLiteral("compareNormalization"));
    m_normalization->addItem(QStringLiteral("None"), static_cast<int>(Normalization::None));
    m_normalization->addItem(QStringLiteral("To the first point"),
                             static_cast<int>(Normalization::First));
    m_normalization->addItem(QStringLiteral("To the maximum"),
                             static_cast<int>(Normalization::Max));
    side->addWidget(m_normalization);

    auto* sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(kListWidth);
    m_canvas = new ChartCanvas(
        [this](CDC* pDC, const CRect& rect) {
            return DrawComparison(pDC, rect, CurrentCurves(), CurrentNormalization()).has_value();
        },
        kNothingChecked, this);
    m_canvas->setObjectName(QStringLiteral("compareChart"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(sideWidget);
    layout->addWidget(m_canvas, 1);

    connect(addFile, &QPushButton::clicked, this, [this] { OnAddFile(); });
    connect(m_list, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { OnItemChanged(item); });
    // Connected only now, since adding the first item changes the current index and the handler
    // needs m_canvas.
    connect(m_normalization, &QComboBox::currentIndexChanged, this, [this] {
        m_set.m_normalization = static_cast<Normalization>(m_normalization->currentData().toInt());
        m_canvas->update();
    });
    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, [this] { Refresh(); });
    // With kPollMs at 500 the documents are looked at twice a second, so a change shows after
    // about half a second at the latest while the event loop is free.
    m_poll->start(kPollMs);
    // Fills the list at once instead of at the first tick.
    Refresh();
}

CompareWindow::~CompareWindow() {
    // The timer is a child object, deleted only after the members are gone; stopping it here ends
    // the ticks while m_set still exists.
    m_poll->stop();
}

// Does not repaint, because it also runs from inside a painting through CurrentCurves; Refresh
// does that.
void CompareWindow::SyncOpenDocuments() {
    if (m_set.SyncOpenDocuments(m_openDocuments())) {
        FillList();
    }
}

void CompareWindow::Refresh() {
    // The sync comes first, so that TakeChanges judges the documents that are open now.
    SyncOpenDocuments();
    if (m_set.TakeChanges()) {
        m_canvas->update();
    }
}

std::vector<ComparisonCurve> CompareWindow::CurrentCurves() {
    // A document may have closed since the last look.
    SyncOpenDocuments();
    return m_set.Curves();
}

void CompareWindow::FillList() {
    // Building the rows changes items, and each change would otherwise run OnItemChanged, which
    // writes to the set and can come back here through Refresh.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const ComparisonSet::Entry& entry : m_set.Entries()) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.name), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
}

void CompareWindow::OnItemChanged(QListWidgetItem* item) {
    m_set.SetChecked(static_cast<std::size_t>(m_list->row(item)),
                     item->checkState() == Qt::Checked);
    Refresh();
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

void CompareWindow::AddDocumentFile(const std::string& path) {
    // When nothing could be read, the pointer is null and the comparison stays as it was.
    if (std::unique_ptr<CWQDDoc> doc = ReadDocumentFile(path)) {
        m_set.AddFile(std::move(doc));
        // Needed here because SyncOpenDocuments refills the list only when its own sync reports a
        // change.
        FillList();
        Refresh();
    }
}
