/*
 * Lets the user fit the exponentials of one view's document and shows the parameters or the reason
 * there are none. The panel keeps no fit of its own: OnFit reads the controls into a request and
 * hands it to the view's m_fit, and the answer comes back through the observer set in the
 * constructor, which runs ShowOutcome. Copying and the residuals switch also go through m_fit, so
 * the panel and the chart work from the same state. The view must outlive the panel, whose
 * destructor still uses it.
 */
#include "app/fit_panel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/fit_report.h"
#include "framework/host.h"
#include "record/number_text.h"
#include "view/wqdview.h"

namespace {

constexpr int kWindowDigits = 6;

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Buttons in a QDialog are auto-default, so the one with the focus would take the Enter key.
    // Switched off here, it stays with Fit, which BuildControls makes the default.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* TimeEdit(const char* name, const char* placeholder, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(QString::fromLatin1(placeholder));
    return edit;
}

QString TimeText(std::optional<double> timeUs) {
    // Six significant digits, so 12.3456789 reads 12.3457. No value gives an empty field, which
    // ParseTime reads back as an open end.
    return timeUs ? QString::fromStdString(FormatSignificant(*timeUs, kWindowDigits)) : QString();
}

// A time typed with a point or with the user's decimal separator; an empty
// field is an open end. False when the text is not a number.
bool ParseTime(const QLineEdit& edit, std::optional<double>& timeUs) {
    const QString text = edit.text().trimmed();
    if (text.isEmpty()) {
        timeUs.reset();
        return true;
    }
    bool ok = false;
    // The point is tried first, whatever the user's locale: "2.5" is read here, while "2,5" fails
    // and is read as 2.5 below where the comma is the decimal separator. When both fail, timeUs
    // keeps its old value.
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok) {
        value = QLocale::system().toDouble(text, &ok);
    }
    if (ok) {
        timeUs = value;
    }
    return ok;
}

// The fit's texts write microseconds as "us" ("tau1 [us]", "at 5 us"); the
// panel shows them as its labels do, with the micro sign.
QString WithMicroSign(const std::string& text) {
    // Replaces "us" only where it stands as a unit: after a digit, a space or an opening bracket,
    // and before a closing mark, a space or the end. "tau1 [us]" and "5us" change, the "us" in
    // "plus" does not. Static, so the pattern is built once.
    static const QRegularExpression micro(QStringLiteral("(?<=[0-9 \\[])us(?=[\\] .,;)]|$)"));
    return QString::fromStdString(text).replace(micro, QStringLiteral("\u00B5s"));
}

}  // namespace

FitPanel::FitPanel(CWQDView& view, QWidget* parent) : QDialog(parent), m_view(view) {
    setObjectName(QStringLiteral("fitPanel"));
    setModal(false);
    // Must come before the observer and ShowOutcome, which write to the table, the message and the
    // copy button.
    BuildControls();
    m_view.m_fit.SetObserver([this] { ShowOutcome(); });
    // The view may already hold a fit when the panel opens; this shows it without waiting for a
    // change.
    ShowOutcome();
}

FitPanel::~FitPanel() {
    // The observer captures this; left in place, the next change of the fit would call into a
    // destroyed panel.
    m_view.m_fit.SetObserver({});
}

void FitPanel::UpdateTitle(const QString& documentTitle) {
    setWindowTitle(QStringLiteral("Fit exponentials - ") + documentTitle);
}

void FitPanel::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_components = new QSpinBox(this);
    m_components->setObjectName(QStringLiteral("fitComponents"));
    // The spin box keeps the count within the limits, so ReadRequest takes its value without a
    // check.
    m_components->setRange(kMinFitComponents, kMaxFitComponents);
    form->addRow(QStringLiteral("Components:"), m_components);
    m_from = TimeEdit("fitFrom", "first point", this);
    m_to = TimeEdit("fitTo", "last point", this);
    form->addRow(QStringLiteral("From (\u00B5s):"), m_from);
    form->addRow(QStringLiteral("To (\u00B5s):"), m_to);
    layout->addLayout(form);

    auto* actions = new QHBoxLayout;
    QPushButton* zoomed = Button("Use zoomed range", "fitUseZoom", this);
    zoomed->setToolTip(
        QStringLiteral("The times the chart shows: its zoom, or all points when not zoomed"));
    QPushButton* fit = Button("Fit", "fitRun", this);
    fit->setDefault(true);
    actions->addWidget(zoomed);
    actions->addStretch();
    actions->addWidget(fit);
    layout->addLayout(actions);

    m_residuals = new QCheckBox(QStringLiteral("Show residuals below the chart"), this);
    m_residuals->setObjectName(QStringLiteral("fitResiduals"));
    // Set before toggled is connected below, so opening the panel does not run OnResiduals.
    m_residuals->setChecked(m_view.m_fit.m_bShowResiduals);
    layout->addWidget(m_residuals);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("fitMessage"));
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    // The column count comes from the header, while ShowOutcome fills name, value and standard
    // error in that order; a change to the titles has to be matched there.
    m_table = new QTableWidget(0, static_cast<int>(FitTableHeader().size()), this);
    m_table->setObjectName(QStringLiteral("fitTable"));
    QStringList header;
    for (const std::string& title : FitTableHeader()) {
        header << QString::fromStdString(title);
    }
    m_table->setHorizontalHeaderLabels(header);
    m_table->verticalHeader()->hide();
    // Each column as wide as its texts, the table as wide as its columns.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_copy = Button("Copy results", "fitCopy", this);
    buttons->addButton(m_copy, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);

    connect(zoomed, &QPushButton::clicked, this, [this] { OnUseZoomedRange(); });
    connect(fit, &QPushButton::clicked, this, [this] { OnFit(); });
    connect(m_residuals, &QCheckBox::toggled, this, [this](bool shown) { OnResiduals(shown); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopyResults(); });
    // Close has the reject role, so the button box reports it as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

std::optional<FitRequest> FitPanel::ReadRequest() {
    FitRequest request;
    request.components = m_components->value();
    for (auto [edit, end, name] : {std::tuple{m_from, &request.window.fromUs, "From"},
                                   std::tuple{m_to, &request.window.toUs, "To"}}) {
        // end points into request, so a good number lands there directly. The first bad field ends
        // the loop: with both wrong, only From is reported, and its text is selected for retyping.
        if (!ParseTime(*edit, *end)) {
            m_message->setText(QStringLiteral("%1: \"%2\" is not a number of microseconds.")
                                   .arg(QString::fromLatin1(name), edit->text()));
            edit->setFocus();
            edit->selectAll();
            return std::nullopt;
        }
    }
    return request;
}

void FitPanel::OnFit() {
    const std::optional<FitRequest> request = ReadRequest();
    if (!request) {
        return;
    }
    // ShowOutcome is not called here; the table and the message follow through the observer.
    // Invalidate then has the view draw itself again, with the curve.
    m_view.m_fit.Fit(*m_view.GetDocument(), *request);
    m_view.Invalidate(false);
}

void FitPanel::OnUseZoomedRange() {
    // Without a zoom the window stays empty, which clears both fields and so means all points.
    // Only the fields change; the fit waits for the Fit button.
    FitWindow window;
    if (m_view.m_zoom.x) {
        window = FitWindowOfRange(*m_view.GetDocument(), *m_view.m_zoom.x);
    }
    m_from->setText(TimeText(window.fromUs));
    m_to->setText(TimeText(window.toUs));
}

void FitPanel::OnResiduals(bool shown) {
    // Just the flag and a redraw; nothing is fitted again.
    m_view.m_fit.m_bShowResiduals = shown;
    m_view.Invalidate(false);
}

void FitPanel::OnCopyResults() {
    // Only a fit of the data as they are now.
    const ExpFit* fit = m_view.m_fit.ShownFor(*m_view.GetDocument());
    // Without a fit to show for the present data the pointer is null and the clipboard is left
    // alone.
    if (fit && !AfxHost().SetClipboardText(FitTableText(*fit))) {
        AfxMessageBox("Cannot copy the results: the clipboard cannot be opened.");
    }
}

void FitPanel::ShowOutcome() {
    // There are three cases: no outcome yet (or forgotten), a fit that failed with a reason, and a
    // fit. The table is emptied before they part, so the first two leave no old rows beside their
    // message.
    const ExpFitOutcome* outcome = m_view.m_fit.Outcome();
    const bool fitted = outcome && outcome->Ok();
    m_table->setRowCount(0);
    m_copy->setEnabled(fitted);
    if (!outcome) {
        m_message->setText(QStringLiteral("Press Fit to fit the running average."));
        return;
    }
    if (!fitted) {
        m_message->setText(WithMicroSign(outcome->error));
        return;
    }
    m_message->setText(QString());
    const std::vector<FitTableRow> rows = FitTableRows(outcome->fit);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const FitTableRow& row = rows[static_cast<std::size_t>(r)];
        int column = 0;
        for (const std::string* text : {&row.name, &row.value, &row.standardError}) {
            // The table takes ownership of the item, and setRowCount(0) above deletes it on the
            // next call.
            m_table->setItem(r, column++, new QTableWidgetItem(WithMicroSign(*text)));
        }
    }
    m_table->resizeRowsToContents();
    // Wide enough for its columns, which the dock then makes room for.
    m_table->setMinimumWidth(m_table->horizontalHeader()->length() + 2 * m_table->frameWidth() +
                             m_table->verticalScrollBar()->sizeHint().width());
}
