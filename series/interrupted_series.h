#pragma once
// Series that the program with windows was running when it ended without
// finishing them (a crash, a kill, a power cut). While a series runs, a
// marker naming its output folder lies in the user's state folder
// (STATE/WQD/series, mode 0700); it goes when the series ends in the
// program, however it ends. The markers a program that ended left behind are
// found at the next start, which offers to resume their series.

#include <memory>
#include <string>
#include <vector>

#include "framework/private_folder.h"

// STATE/WQD/series in the user's state folder; "" when there is none.
std::string DefaultSeriesMarkerFolder();

// "A series was interrupted at step 5 of 12 (light-curve in /data/light).
// Resume it?"
std::string InterruptedSeriesOfferText(const std::string& name, const std::string& folder,
                                       std::size_t step, std::size_t steps);

class CSeriesMarkers {
public:
    // The markers of folder; "" keeps none.
    explicit CSeriesMarkers(std::string folder);
    ~CSeriesMarkers();
    CSeriesMarkers(const CSeriesMarkers&) = delete;
    CSeriesMarkers& operator=(const CSeriesMarkers&) = delete;

    // Notes that the series of seriesFolder (an absolute path) runs; the
    // marker's path, or "" when none could be written (logged).
    std::string Note(const std::string& seriesFolder);
    // Removes a marker; harmless for "" or a marker that is gone.
    static void Remove(const std::string& markerPath);

    struct Leftover {
        std::string markerPath;
        std::string seriesFolder;
    };
    // The markers in the folder that belong to no running program, oldest first.
    std::vector<Leftover> Leftovers() const;

private:
    std::string m_folder;
    // The folder once opened (and refused when others may write it), with
    // this process's lock in it.
    std::unique_ptr<PrivateFolder> m_private;
    bool m_bLocked = false;
};
