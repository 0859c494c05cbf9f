/*
 * Runs the dialog in which the user sets up a fit, starts it and reads its results. The form is
 * read by ReadForm, which reports nothing itself: ReadJob shows its error when a fit is asked for,
 * while ShowWhetherStale turns it into the stale mark on every edit. The fit lives in the view's
 * m_fit, not here, and its observer brings the form, the message and the table up to date when it
 * changes. Requests therefore travel from form to view, and results come back through the
 * observer.
 */
#include "app/fit/fit_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

#include "analysis/fit_choice.h"
#include "analysis/fit_report.h"
#include "analysis/fit_weights.h"
#include "analysis/kept_fit.h"
#include "app/fit/fit_controls.h"
#include "framework/host.h"
#include "record/number_text.h"
#include "view/wqdview.h"

namespace {

// The parameters the panel offers, in the order of its grid.
std::vector<std::string> AllParameterNames() {
    // The grid is built once from this list, and ShowModelParameters only shows or hides its rows.
    // A parameter missing here would have no row, so it could be neither held nor bounded.
    return FitParameterNames(FitModel::Stretched, kMaxFitComponents);
}

}  // namespace

// The controls must exist before anything fills them, and the observer is set only after that,
// since its calls write to them. The last call shows a fit the view already had before the panel
// opened.
FitPanel::FitPanel(CWQDView& view, QWidget* parent) : QDialog(parent), m_view(view) {
    setObjectName(QStringLiteral("fitPanel"));
    setModal(false);
    BuildControls();
    ShowModelParameters();
    ShowFormOfFit();
    m_view.m_fit.SetObserver([this] {
        // While OnFit runs, the form is already what the fit was asked for, so it is left as
        // typed. Any other notice may come from a fit made elsewhere, and the form is then set to
        // that fit's request.
        if (!m_bFitting) {
            ShowFormOfFit();
        }
        ShowOutcome();
    });
    ShowOutcome();
}

FitPanel::~FitPanel() {
    // The observer holds this panel's pointer, so an empty one replaces it before the panel is
    // gone. The view must outlive the panel for this call.
    m_view.m_fit.SetObserver({});
}

void FitPanel::UpdateTitle(const QString& documentTitle) {
    setWindowTitle(QStringLiteral("Fit exponentials - ") + documentTitle);
}

// Builds the widgets from top to bottom, sets their first values, and connects the signals last,
// so that setting up the residuals and live boxes does not run their handlers.
void FitPanel::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_form = AddFitFormRows(form, this);
    m_form.weights->setToolTip(
        QStringLiteral("Automatic: by the spread of the averages when there are at least %1")
            .arg(kAutomaticWeightAverages));
    // Below 1, Auto: the data choose among 1, 2 and 3 components.
    m_form.components->setMinimum(0);
    // Qt shows this text in place of the minimum, so the box reads "Auto" while its value is 0,
    // the count that ReadJob and OnFit test for.
    m_form.components->setSpecialValueText(QStringLiteral("Auto"));
    m_form.components->setToolTip(
        QStringLiteral("Auto: fits 1, 2 and 3 components and takes the one with the lowest AICc "
                       "among those the data determine"));
    // ReadForm tests the item's number and ShowFormOfFit sets its index, so here the two must
    // agree: "Each average" is both number 1 and index 1.
    m_source = FitChoice("fitSource", {{"The running average", 0}, {"Each average", 1}}, this);
    form->addRow(QStringLiteral("Fit:"), m_source);
    layout->addLayout(form);

    // Above the parameters, whose rows come and go with the model, so that
    // Fit stays where it was.
    auto* actions = new QHBoxLayout;
    QPushButton* zoomed = FitButton("Use zoomed range", "fitUseZoom", this);
    zoomed->setToolTip(
        QStringLiteral("The times the chart shows: its zoom, or all points when not zoomed"));
    QPushButton* fit = FitButton("Fit", "fitRun", this);
    fit->setDefault(true);
    actions->addWidget(zoomed);
    actions->addStretch();
    actions->addWidget(fit);
    layout->addLayout(actions);

    // One row per parameter: hold it at a value, or keep τ and β within bounds.
    auto* parameters = new QGroupBox(QStringLiteral("Parameters"), this);
    auto* grid = new QGridLayout(parameters);
    grid->addWidget(new QLabel(QStringLiteral("Held at"), parameters), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Between"), parameters), 0, 3, 1, 2);
    int row = 1;
    for (const std::string& name : AllParameterNames()) {
        ParameterControls controls;
        controls.name = name;
        const QString id = QString::fromStdString(name);
        // Only these parameters get bound edits. For the others lower and upper stay null, which
        // the loops over m_parameters check before using them.
        const bool rate = name.starts_with("tau") || name == kBetaName;
        const QString unit = name.starts_with("tau") ? QStringLiteral(" (\u00B5s)") : QString();
        controls.label = new QLabel(id + unit, parameters);
        controls.fix = new QCheckBox(parameters);
        controls.fix->setObjectName(QStringLiteral("fitFix_") + id);
        controls.value = FitEdit(QStringLiteral("fitValue_") + id, {}, parameters);
        grid->addWidget(controls.label, row, 0);
        grid->addWidget(controls.fix, row, 1);
        grid->addWidget(controls.value, row, 2);
        if (rate) {
            controls.lower = FitEdit(QStringLiteral("fitLower_") + id, {}, parameters);
            controls.upper = FitEdit(QStringLiteral("fitUpper_") + id, {}, parameters);
            grid->addWidget(controls.lower, row, 3);
            grid->addWidget(controls.upper, row, 4);
        }
        // Stores a copy of the pointers; the widgets themselves belong to the parameters box,
        // their Qt parent.
        m_parameters.push_back(controls);
        ++row;
    }
    layout->addWidget(parameters);

    m_residuals = new QCheckBox(QStringLiteral("Show residuals below the chart"), this);
    m_residuals->setObjectName(QStringLiteral("fitResiduals"));
    m_residuals->setChecked(m_view.m_fit.m_bShowResiduals);
    layout->addWidget(m_residuals);

    m_live = new QCheckBox(QStringLiteral("Live: fit again after each average of a run"), this);
    m_live->setObjectName(QStringLiteral("fitLive"));
    m_live->setToolTip(
        QStringLiteral("Makes the fit, as Fit made it last, again after each average, without "
                       "holding up the run; the status bar shows the figure chosen in "
                       "Measurement › Stop when precise…"));
    m_live->setChecked(m_view.IsLiveFit());
    layout->addWidget(m_live);

    const FitResultControls results = AddFitResults(layout, this);
    m_message = results.message;
    m_stale = new QLabel(this);
    m_stale->setObjectName(QStringLiteral("fitStale"));
    m_stale->setWordWrap(true);
    m_stale->hide();
    QFont bold = m_stale->font();
    bold.setBold(true);
    m_stale->setFont(bold);
    // AddFitResults has already placed the message, so the mark goes in right below it, above what
    // follows.
    layout->insertWidget(layout->indexOf(m_message) + 1, m_stale);
    m_table = results.table;
    // The table scrolls within the panel's width; the panel, and its dock,
    // never grow for a wide one.
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    m_copy = results.copy;
    m_keep = FitButton("Keep with document", "fitKeep", this);
    m_keep->setToolTip(
        QStringLiteral("Saves the fit with the document and draws it again when "
                       "the document is opened"));
    results.buttons->addButton(m_keep, QDialogButtonBox::ActionRole);

    connect(m_form.model, &QComboBox::currentIndexChanged, this, [this] { ShowModelParameters(); });
    connect(m_form.components, &QSpinBox::valueChanged, this, [this] { ShowModelParameters(); });
    // Any change of the form may leave the fit shown stale.
    const auto stale = [this] { ShowWhetherStale(); };
    for (QComboBox* choice : {m_form.model, m_form.weights, m_source}) {
        connect(choice, &QComboBox::currentIndexChanged, this, stale);
    }
    connect(m_form.components, &QSpinBox::valueChanged, this, stale);
    for (QLineEdit* edit : {m_form.from, m_form.to}) {
        connect(edit, &QLineEdit::textChanged, this, stale);
    }
    for (const ParameterControls& controls : m_parameters) {
        connect(controls.fix, &QCheckBox::toggled, this, stale);
        for (QLineEdit* edit : {controls.value, controls.lower, controls.upper}) {
            if (edit) {
                connect(edit, &QLineEdit::textChanged, this, stale);
            }
        }
    }
    connect(zoomed, &QPushButton::clicked, this, [this] { OnUseZoomedRange(); });
    connect(fit, &QPushButton::clicked, this, [this] { OnFit(); });
    connect(m_residuals, &QCheckBox::toggled, this, [this](bool shown) { OnResiduals(shown); });
    connect(m_live, &QCheckBox::toggled, this, [this](bool live) { OnLive(live); });
    connect(m_copy, &QPushButton::clicked, this, [this] { OnCopyResults(); });
    connect(m_keep, &QPushButton::clicked, this, [this] { OnKeep(); });
}

// Rows are hidden, not cleared: a value typed for a parameter comes back with its row when the
// model or count is chosen again. ReadConstraints skips such parameters in the meantime.
void FitPanel::ShowModelParameters() {
    const std::vector<std::string> names = m_form.ChosenParameters();
    for (const ParameterControls& controls : m_parameters) {
        const bool shown = std::find(names.begin(), names.end(), controls.name) != names.end();
        for (QWidget* widget :
             {controls.label, static_cast<QWidget*>(controls.fix),
              static_cast<QWidget*>(controls.value), static_cast<QWidget*>(controls.lower),
              static_cast<QWidget*>(controls.upper)}) {
            if (widget) {
                widget->setVisible(shown);
            }
        }
    }
}

// Adds the held values and bounds to the request, whose model and components must already be set,
// since they decide which rows count. Stops at the first field that cannot be taken and returns it
// with the reason; the request may then be partly filled.
std::optional<FitFieldError> FitPanel::ReadConstraints(FitRequest& request) const {
    const std::vector<std::string> names = FitParameterNames(request.model, request.components);
    for (const ParameterControls& controls : m_parameters) {
        // Text left in the row of a parameter the model lacks must neither stop the fit nor reach
        // it.
        if (std::find(names.begin(), names.end(), controls.name) == names.end()) {
            continue;
        }
        const QString name = QString::fromStdString(controls.name);
        if (controls.fix->isChecked()) {
            std::optional<double> value;
            // ParseFitNumber takes an empty field as no number and succeeds, so the second test is
            // what refuses a ticked box without a value. With the box off, the value's text is not
            // read at all.
            if (!ParseFitNumber(*controls.value, value) || !value) {
                return FitFieldError{QStringLiteral("%1: \"%2\" is not a number to hold it at.")
                                         .arg(name, controls.value->text()),
                                     controls.value};
            }
            request.constraints.fixed[controls.name] = *value;
        }
        if (!controls.lower) {
            continue;
        }
        std::optional<double> lower;
        std::optional<double> upper;
        for (auto [edit, end] :
             {std::pair{controls.lower, &lower}, std::pair{controls.upper, &upper}}) {
            if (!ParseFitNumber(*edit, *end)) {
                return FitFieldError{QStringLiteral("%1: \"%2\" is not a number for a bound.")
                                         .arg(name, edit->text()),
                                     edit};
            }
        }
        // Blames the empty field: with a lower bound of 2 and no upper one, the focus goes to the
        // upper edit. Two empty fields pass and set no bound.
        if (lower.has_value() != upper.has_value()) {
            return FitFieldError{QStringLiteral("%1: give both bounds, or none.").arg(name),
                                 lower ? controls.upper : controls.lower};
        }
        if (lower) {
            request.constraints.bounds[controls.name] = {*lower, *upper};
        }
    }
    // Checks the constraints together once each has been read. Its message may concern several
    // parameters, so no edit is named.
    const std::string error =
        CheckConstraints(request.model, request.components, request.constraints);
    if (!error.empty()) {
        return FitFieldError{FitTextWithMicroSign(error)};
    }
    return std::nullopt;
}

// Changes nothing on the screen, so it can run at each keystroke. The constraints are read only
// once the window is good, so the first wrong field is the one reported; error is written only
// when the result is empty.
std::optional<FitFormState> FitPanel::ReadForm(FitFieldError& error) const {
    FitFormState state{m_form.Request(), m_source->currentData().toInt() == 1};
    std::optional<FitFieldError> wrong =
        ParseFitWindow(m_form.from, m_form.to, state.request.window);
    if (!wrong) {
        wrong = ReadConstraints(state.request);
    }
    if (wrong) {
        error = *wrong;
        return std::nullopt;
    }
    return state;
}

// Sets every field to the request of the view's fit, or leaves the form alone when there is none.
void FitPanel::ShowFormOfFit() {
    const FitRequest* asked = m_view.m_fit.AskedRequest();
    if (!asked) {
        return;
    }
    {
        // One check of the form once it is whole, not one per field.
        std::vector<std::unique_ptr<QSignalBlocker>> quiet;
        // Includes the null bounds of parameters without them, which the next loop passes over.
        // The blockers last until the end of this block, so no handler sees a form that is half
        // old and half new.
        std::vector<QObject*> fields{m_form.model, m_form.components, m_form.from,
                                     m_form.to,    m_form.weights,    m_source};
        for (const ParameterControls& parameter : m_parameters) {
            fields.insert(fields.end(),
                          {parameter.fix, parameter.value, parameter.lower, parameter.upper});
        }
        for (QObject* control : fields) {
            if (control) {
                quiet.push_back(std::make_unique<QSignalBlocker>(control));
            }
        }
        // Looks the item up by the enum's number, not by its place in the list.
        m_form.model->setCurrentIndex(m_form.model->findData(static_cast<int>(asked->model)));
        m_form.components->setValue(asked->components);
        // Exact text is needed here: a window start rounded to fewer digits would read back as
        // another number, and the fit would look stale at once.
        m_form.from->setText(FitExactText(asked->window.fromUs));
        m_form.to->setText(FitExactText(asked->window.toUs));
        m_form.weights->setCurrentIndex(
            m_form.weights->findData(static_cast<int>(asked->weighting)));
        m_source->setCurrentIndex(m_view.m_fit.EachAverage() ? 1 : 0);
        const FitConstraints& constraints = asked->constraints;
        for (const ParameterControls& controls : m_parameters) {
            const auto fixed = constraints.fixed.find(controls.name);
            const bool held = fixed != constraints.fixed.end();
            controls.fix->setChecked(held);
            controls.value->setText(held ? FitExactText(fixed->second) : QString());
            if (controls.lower) {
                const auto bounds = constraints.bounds.find(controls.name);
                const bool bounded = bounds != constraints.bounds.end();
                controls.lower->setText(bounded ? FitExactText(bounds->second.lower) : QString());
                controls.upper->setText(bounded ? FitExactText(bounds->second.upper) : QString());
            }
        }
    }
    // The handlers that normally do this were blocked above, so both are called by hand.
    ShowModelParameters();
    ShowWhetherStale();
}

// Compares the form with the request behind the fit, not with the last edit: after a fit of 1
// component, choosing 2 gives "Fit again for 2 components." and going back to 1 clears the mark.
// Without a fit there is nothing to be stale.
void FitPanel::ShowWhetherStale() {
    WindowFit& shown = m_view.m_fit;
    const FitRequest* asked = shown.AskedRequest();
    QString text;
    if (asked) {
        FitFieldError error;
        const std::optional<FitFormState> now = ReadForm(error);
        // A form that cannot be read, such as one with a half-typed number, has no changes to
        // list, but it still counts as different from the fit.
        const QStringList changes =
            now ? FitFormChanges({*asked, shown.EachAverage() != nullptr}, *now)
                : QStringList{QStringLiteral("the form as it stands")};
        if (!changes.isEmpty()) {
            text = StaleFitText(changes);
        }
    }
    m_stale->setText(text);
    m_stale->setVisible(!text.isEmpty());
    // Keeping is offered only while the form matches the fit, so what is saved is what the form
    // shows.
    m_keep->setEnabled(text.isEmpty() && shown.CanKeep(*m_view.GetDocument()));
    // The chart is redrawn only when the flag flips, not at every keystroke in a form that is
    // already stale.
    if (shown.Stale() != !text.isEmpty()) {
        shown.SetStale(!text.isEmpty());
        m_view.Invalidate(false);
    }
}

// The form as a job for Fit or Live, or none after telling the user why. Both go through here, so
// they refuse the same forms.
std::optional<DocumentFitJob> FitPanel::ReadJob() {
    FitFieldError error;
    const std::optional<FitFormState> form = ReadForm(error);
    if (!form) {
        ShowFitFieldError(m_message, error);
        return std::nullopt;
    }
    // Choosing the number of components works on the running average alone, so Auto together with
    // each average is refused before any fit starts.
    if (form->request.components == 0 && form->each) {
        m_message->setText(
            QStringLiteral("Auto chooses the components of the running average; choose a "
                           "number of components for each average."));
        return std::nullopt;
    }
    return DocumentFitJob{form->request, form->each};
}

void FitPanel::OnFit() {
    const std::optional<DocumentFitJob> job = ReadJob();
    if (!job) {
        return;
    }
    m_bFitting = true;
    const FitRequest& request = job->request;
    // ReadJob has refused Auto for each average, so testing for 0 first cannot hide a request for
    // each average.
    if (request.components == 0) {
        m_view.m_fit.FitChoosingComponents(*m_view.GetDocument(), request);
    } else if (job->eachAverage) {
        m_view.m_fit.FitEach(*m_view.GetDocument(), request);
    } else {
        m_view.m_fit.Fit(*m_view.GetDocument(), request);
    }
    m_bFitting = false;
    // Live goes on with the job it was last given, so a new Fit has to hand over its own;
    // otherwise the next average would be fitted with the old settings.
    if (m_live->isChecked()) {
        m_view.SetLiveFit(true, *job);
    }
    m_view.Invalidate(false);
}

void FitPanel::OnLive(bool live) {
    if (!live) {
        // Turning it off passes the current job back, so the view's job stays as it was.
        m_view.SetLiveFit(false, m_view.LiveFitJob());
        return;
    }
    const std::optional<DocumentFitJob> job = ReadJob();
    if (!job) {
        // Without the blocker, unticking the box would call this method again with false and go
        // through the switching-off branch.
        const QSignalBlocker quiet(m_live);
        m_live->setChecked(false);
        return;
    }
    m_view.SetLiveFit(true, *job);
}

// Without a zoom in x the window stays empty, which clears both edits and so asks for all times.
// The edits' signals then check whether the fit is stale; nothing is fitted until Fit is pressed.
void FitPanel::OnUseZoomedRange() {
    FitWindow window;
    if (m_view.m_zoom.x) {
        window = FitWindowOfRange(*m_view.GetDocument(), *m_view.m_zoom.x);
    }
    m_form.from->setText(FitTimeText(window.fromUs));
    m_form.to->setText(FitTimeText(window.toUs));
}

void FitPanel::OnResiduals(bool shown) {
    m_view.m_fit.m_bShowResiduals = shown;
    m_view.Invalidate(false);
}

void FitPanel::OnCopyResults() {
    // Only a fit of the data as they are now.
    const CWQDDoc& doc = *m_view.GetDocument();
    // Has to come before the results are looked up, so that a fit of older data is dropped and not
    // copied.
    m_view.m_fit.ForgetIfDataChanged(doc);
    std::string text;
    if (const ExpFit* fit = m_view.m_fit.ShownFor(doc)) {
        // When Auto chose the components, the text is that of the whole choice instead of the
        // single fit.
        const ComponentChoice* choice = m_view.m_fit.Choice();
        text = choice ? ComponentChoiceTableText(*choice) : FitTableText(*fit);
    } else if (const EachAverageFits* each = m_view.m_fit.EachAverage(); each && each->Ok()) {
        text = EachAverageTableText(*each);
    }
    // With no results the clipboard keeps what it had, and no message appears.
    if (!text.empty() && !AfxHost().SetClipboardText(text)) {
        AfxMessageBox("Cannot copy the results: the clipboard cannot be opened.");
    }
}

void FitPanel::OnKeep() {
    if (m_view.m_fit.Keep(*m_view.GetDocument())) {
        m_message->setText(QStringLiteral("The fit is kept with the document."));
    }
}

// Shows one of four states: fits of each average, no fit yet, a fit that failed, or a fit with its
// rows. The table is emptied first, so the branches that return early leave no rows of an earlier
// fit.
void FitPanel::ShowOutcome() {
    const ExpFitOutcome* outcome = m_view.m_fit.Outcome();
    const EachAverageFits* each = m_view.m_fit.EachAverage();
    const bool fitted = (outcome && outcome->Ok()) || (each && each->Ok());
    FillFitTable(m_table, FitTableHeader(), {});
    m_copy->setEnabled(fitted);
    ShowWhetherStale();
    if (each) {
        // The error text is shown whether or not the fits are usable; an empty one clears the
        // message.
        m_message->setText(FitTextWithMicroSign(each->error));
        if (each->Ok()) {
            std::vector<std::vector<std::string>> cells = EachAverageTableCells(*each);
            // The first row of cells holds the column titles. It is copied, not referred to,
            // because erasing it moves the other rows up.
            const std::vector<std::string> header = cells.front();
            cells.erase(cells.begin());
            FillFitTable(m_table, header, cells);
        }
        return;
    }
    if (!outcome) {
        // Before any fit, a problem with the fit kept in the document takes the place of the
        // prompt to press Fit.
        const std::string problem = KeptFitProblem(*m_view.GetDocument());
        m_message->setText(problem.empty() ? QStringLiteral("Press Fit to fit the running average.")
                                           : FitTextWithMicroSign(problem));
        return;
    }
    if (!fitted) {
        m_message->setText(FitTextWithMicroSign(outcome->error));
        return;
    }
    // A reason here means the fit was made without weights, and the message says why.
    const std::string& unweighted = outcome->fit.unweightedReason;
    QString message = unweighted.empty()
                          ? QString()
                          : QString::fromStdString("weights: " + FitUnweightedText(unweighted));
    std::vector<FitTableRow> rows = FitTableRows(outcome->fit);
    if (const ComponentChoice* choice = m_view.m_fit.Choice()) {
        const std::vector<FitTableRow> candidates = ComponentChoiceRows(*choice);
        // The candidates follow the rows of the chosen fit in the same table.
        rows.insert(rows.end(), candidates.begin(), candidates.end());
        // The note on weights, if there is one, keeps its own line above the reason for the
        // choice: "weights: ..." and then "Auto: ...".
        message = (message.isEmpty() ? QString() : message + QLatin1Char('\n')) +
                  QStringLiteral("Auto: ") + FitTextWithMicroSign(choice->reason);
    }
    m_message->setText(message);
    FillFitTable(m_table, FitTableHeader(), FitTableCells(rows));
}
