#pragma once
// A series' output folder as one NeXus file: the NXentry of each measured
// step's document, in step order ("step_001", "step_002", ...: as many
// digits for every step as the last one needs, at least three), and a group
// "series" with the series' name, its plan as it runs (the text of
// plan.json) and its summary table (summary.csv, a dataset per column).
// Steps not yet measured have no entry. The folder's files are read as the
// series reads them: regular files of at most 16 MiB, each step's document
// as it stands at the step's name.

#include <string>

// Writes the file of the series in folder to path, atomically. "" when it
// was written; else the message: a folder without a series' plan.json or
// whose plan cannot be read, a step's document or the summary that cannot be
// read (or is no regular file), a file that cannot be written.
std::string WriteSeriesNexus(const std::string& folder, const std::string& path);
