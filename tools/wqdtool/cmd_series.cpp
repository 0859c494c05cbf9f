// wqdtool series PLAN -d OUTDIR: a series of measurements as its plan
// describes it, on the instrument that --device names, each step into its
// own document in OUTDIR with plan.json and summary.csv beside them.

#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/qt/user_profile.h"
#include "record/document_io.h"
#include "record/wqddoc.h"
#include "series/headless_series_site.h"
#include "series/series_estimate.h"
#include "series/series_preparation.h"
#include "series/series_run.h"
#include "tools/wqdtool/arguments.h"
#include "tools/wqdtool/command.h"
#include "tools/wqdtool/device_option.h"
#include "tools/wqdtool/progress_host.h"
#include "tools/wqdtool/stop_signals.h"
#include "view/form_ids.h"

namespace {

// Declared ahead of its body because kSeries stores it as its handler, while the body itself needs
// kSeries for the usage error.
int Run(const std::vector<std::string>& args);

const wqdtool::Command kSeries{
    "series",
    "series PLAN -d OUTDIR [--device ftdi[:SERIAL]|tty:PATH|sim] [--resume] [--quiet] [--dry-run]",
    "measure the series of runs that the plan PLAN (.wqdseries) describes into OUTDIR", Run,
    "Each step is saved to OUTDIR/NAME-001.wqd, NAME-002.wqd, ... after each of its\n"
    "averages; OUTDIR/plan.json holds the plan as it runs and OUTDIR/summary.csv a line\n"
    "per step, rewritten after each step. OUTDIR must be empty (it is made when\n"
    "missing). --resume continues the series OUTDIR holds with its first incomplete\n"
    "step; completed steps are not touched. --dry-run checks the plan and the folder\n"
    "and prints the steps and an estimate of the duration without touching the\n"
    "instrument. Steps take their settings from the plan's base file, else from the\n"
    "user's profile.\n"
    "On a terminal the series' progress is shown on one line of standard error (--quiet\n"
    "silences it). SIGINT, SIGTERM, SIGHUP or SIGQUIT stops the series as Stop does,\n"
    "keeping what was measured: a one-line message is printed and the exit status is\n"
    "128 + the signal: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP, 131 for\n"
    "SIGQUIT. A series holds a lock on OUTDIR while it runs: a second series there\n"
    "is refused.\n"
    "When the instrument is lost in the middle (no answer, the bridge unplugged), the\n"
    "series waits for it as long as the plan's \"reconnect_s\" says (600 s unless it\n"
    "says), saying so on standard error, and goes on once it is back."};
// Must stay below kSeries: objects in one source file are initialised in the order they are
// written, and this one copies the finished command into the registry.
const wqdtool::CommandRegistration registration(kSeries);

// Builds the whole listing in one string and writes it once. It starts at the first incomplete
// step, an index from 0 that is printed from 1: with firstIncomplete 3 of 8 steps the text says
// "Resuming at step 4 of 8" and the rows begin with steps[3]. Run calls it only when at least one
// step is left.
void PrintSteps(const PreparedSeries& prepared) {
    const ResolvedSeries& series = prepared.series;
    const std::size_t first = prepared.survey.firstIncomplete;
    std::string text =
        series.name + ": " + PlanStatement(series, first, LinkTimesOf(SelectedDevice())) + "\n";
    if (first > 0) {
        text += "Resuming at step " + std::to_string(first + 1) + " of " +
                std::to_string(series.steps.size()) +
                (prepared.survey.firstIsPartial ? " (partial)" : "") + ".\n";
    }
    for (std::size_t i = first; i < series.steps.size(); ++i) {
        const SeriesStep& step = series.steps[i];
        // Room for any 32-bit int: at most 11 characters and the terminating zero; shorter numbers
        // are padded to five columns so that the file names line up.
        char number[16];
        std::snprintf(number, sizeof number, "%5d", step.number);
        text += std::string(number) + "  " + step.FileName(series.name) + "  " +
                CountText(step.settings.m_nAverages, "average", "averages");
        if (const std::string wait = StepWaitText(step); !wait.empty()) {
            text += "  " + wait;
        }
        text += "  " + step.label + "\n";
    }
    wqdtool::WriteOut(text);
}

// Goes through PrintError, so control characters in text taken from a plan or a folder reach the
// terminal as \xNN.
void Say(const std::string& message) {
    wqdtool::PrintError("wqdtool series: " + message);
}

int Fail(const std::string& message) {
    Say(message);
    return wqdtool::kExitFailure;
}

// Everything that can be refused is checked before the instrument is used: options, plan file,
// then the output folder with its survey of finished steps. Only after the early returns for a
// complete series and a dry run are the site and the run created. The exit status comes from a
// received stop signal first, then from how the series ended.
int Run(const std::vector<std::string>& given) {
    // A copy, since TakeDeviceOption removes what it recognises. It has to run before
    // ParseArguments, whose option lists do not name --device.
    std::vector<std::string> args = given;
    if (const std::string error = wqdtool::TakeDeviceOption(args); !error.empty()) {
        std::fprintf(stderr, "wqdtool series: %s\n", error.c_str());
        return wqdtool::kExitUsage;
    }
    const auto parsed = wqdtool::ParseArguments(args, {"-d"}, {"--resume", "--quiet", "--dry-run"});
    if (!parsed || parsed->operands.size() != 1 || !parsed->Has("-d")) {
        return wqdtool::UsageError(kSeries);
    }
    const std::string planPath = parsed->operands[0];
    const std::string folder = parsed->options.at("-d");
    const bool quiet = parsed->Has("--quiet");

    // Declared before the host, which gets only a raw pointer to it, so that the store is
    // destroyed after the host.
    const auto profile = MakeUserProfileStore();
    wqdtool::ProgressHost host(profile.get(), quiet);
    const PlanFileReading reading = ReadSeriesPlanFile(planPath);
    if (!reading.error.empty()) {
        return Fail(reading.error);
    }
    // This document is never measured into or saved here; it only supplies the settings that
    // StepSettings::Of takes from it.
    const std::unique_ptr<CWQDDoc> profileDoc = NewDocument();
    if (!profileDoc) {
        return wqdtool::kExitFailure;
    }
    profileDoc->KeepSettingsOutOfProfile();
    // The plan's own folder is passed along with the plan: "plans/a.wqdseries" gives "plans", a
    // bare file name gives an empty string.
    const PreparedSeries prepared =
        PrepareSeries(reading.plan, std::filesystem::path(planPath).parent_path().string(),
                      StepSettings::Of(*profileDoc), RunOptions{}, folder, parsed->Has("--resume"));
    if (!prepared.Ok()) {
        return Fail(prepared.error);
    }
    for (const std::string& note : prepared.survey.notes) {
        Say(note);
    }
    // An index equal to the number of steps means that nothing is left to measure. Tested before
    // --dry-run, so both kinds of call report completion and succeed.
    if (prepared.survey.firstIncomplete >= prepared.series.steps.size()) {
        wqdtool::WriteOut(AllStepsCompleteText(prepared.series) + "\n");
        return wqdtool::kExitOk;
    }
    if (parsed->Has("--dry-run")) {
        PrintSteps(prepared);
        return wqdtool::kExitOk;
    }

    // Sent to standard error, whereas the dry run prints its statement on standard output as the
    // result asked for.
    if (!quiet) {
        std::fprintf(stderr, "%s: %s\n", prepared.series.name.c_str(),
                     PlanStatement(prepared.series, prepared.survey.firstIncomplete,
                                   LinkTimesOf(SelectedDevice()))
                         .c_str());
    }
    // Order of declaration matters from here on: the callbacks refer to host and the run refers to
    // site, so each must be destroyed before what it uses.
    HeadlessSeriesSite site;
    site.onProgress = [&host](const std::string& text, int stepsDone, int steps) {
        host.SetStatusPaneProgress(ID_INDICATOR_PROGRESS, text, stepsDone, steps);
    };
    site.onLost = [&host](std::size_t index, const LinkLoss& loss) {
        host.Note(InstrumentLostNote(SeriesLossPlace(index, loss), loss.reason));
    };
    site.onBack = [&host](std::size_t, const LinkLoss& loss) {
        host.Note(InstrumentBackText(loss));
    };
    CSeriesRun run(site);
    // Created before Start so that threads started there inherit the blocked signals and leave
    // them to the waiting thread. Declared after run, it is also destroyed first, which ends that
    // thread while the run still exists.
    const wqdtool::StopSignals stopSignals([&run] { run.RequestStop(); });
    if (const std::string error =
            run.Start(prepared.planAsRun, prepared.series, folder, prepared.survey);
        !error.empty()) {
        return Fail(error);
    }
    run.Wait();
    // A run that left no outcome counts as failed; its empty text prints nothing, but the exit
    // status is still 1.
    const SeriesOutcome outcome = site.Outcome().value_or(SeriesOutcome{SeriesEnd::Failed, ""});
    // --quiet hides only the message of a complete series; any other ending that has a text is
    // still printed.
    if (!outcome.text.empty() && (outcome.end != SeriesEnd::Complete || !quiet)) {
        host.SetStatusPaneText(ID_INDICATOR_OUTCOME, outcome.text);
    }
    // A signal takes precedence over the outcome: SIGINT (2) gives 130 even if the last step was
    // completed in the meantime.
    if (stopSignals.Received() != 0) {
        return wqdtool::StopSignals::ExitStatusOf(stopSignals.Received());
    }
    return outcome.end == SeriesEnd::Complete ? wqdtool::kExitOk : wqdtool::kExitFailure;
}

}  // namespace
