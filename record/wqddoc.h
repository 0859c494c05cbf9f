#pragma once
// The measurement document: the record of one experiment. Settings with which
// the instrument is programmed, the calibration coefficients, the time axis,
// up to ten measured curves and their running average, and the signal ranges
// of the last run. Other parts of the program read and write the fields
// directly.

#include <cstddef>
#include <string>

#include "framework/document.h"
#include "record/measurement_details.h"

class CArchive;
class CCmdUI;
class CFile;
struct SettingsBlock;

// Measurement modes of the record and of a measurement window.
enum MeasurementMode {
    ModeNormal = 0,
    ModeBackground = 1,
    ModeScopePreamp = 2,
    ModeScopeIntegrator = 3,
};

constexpr int kMaxPoints = 256;  // points per curve
constexpr int kMaxCurves = 10;   // curve rows

class CWQDDoc : public CDocument {
public:
    CWQDDoc();
    ~CWQDDoc() override;

    // Constructor values, then the settings of the profile section "Settings";
    // no data.
    bool OnNewDocument() override;
    bool OpenFromFile(CFile& file) override;
    bool OnSaveDocument(const std::string& path) override;
    // The document file: signature, settings block, the three arrays in full,
    // then the measurement details when there are any (record/details_trailer.h).
    // Loading refuses a wrong signature (CArchive::generic), a file that ends
    // before the arrays (endOfFile) and counts outside the arrays' bounds
    // (badSchema); OpenFromFile turns these into the framework's messages.
    // Details that cannot be read leave the record as the arrays end it and
    // say why in m_strDetailsProblem (and in the log on opening). A file that
    // ends inside the arrays gives what it holds, without details, and its
    // length in m_nShortFileBytes.
    void Serialize(CArchive& ar) override;
    // The loaders of the document file (and of the settings file) read fixed
    // lengths, and the details that may follow the record state their own
    // length and checksum: bytes after them are never read.
    ContentEnd FileContentEnd() const override { return ContentEnd::Stated; }

    // Command handlers (see the document's command map).
    void OnExportData();
    void OnUpdateExportData(CCmdUI* pCmdUI);
    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnCalibrationCoefficients();
    void OnSaveSettings();
    void OnLoadSettings();

    // The work of Save settings and Load settings once the file is chosen.
    // Save: false when the file could not be written (the message, naming the
    // file and the cause, was shown); the old file is then unchanged. Load:
    // true when the settings were taken; a file that cannot be opened shows
    // nothing (something that is not a regular file shows "Cannot open file
    // P: not a regular file."), a file of another kind or with counts outside
    // the arrays' bounds shows "Incompatible file format.".
    bool SaveSettingsFile(const std::string& path);
    bool LoadSettingsFile(const std::string& path);
    bool LoadSettingsFrom(CFile& file);

    // Keeps this document's settings out of the profile when it goes: for a
    // document read only to be looked at, not opened to work on.
    void KeepSettingsOutOfProfile() { m_bSettingsDefined = false; }

    // Forgets the measurement details and whatever the file held after the
    // record: the document is saved as its record alone.
    void DropDetails();

    // The record, in declaration order. Every field has a defined value from
    // construction on.
    int m_nActinicAmplitude = 0;      // mA
    int m_nActinicDuration = 0;       // µs
    int m_nProbeAmplitude = 0;        // mA
    int m_nProbeDuration = 0;         // µs
    int m_nPulses = 0;                // probing flashes per sequence
    int m_nSeparationMin = 0;         // µs
    int m_nSeparationMax = 0;         // µs
    int m_nAverages = 0;              // sequences a run takes
    int m_nAveragesDone = 0;          // sequences completed (during a run: row being filled)
    int m_nRepetition = 0;            // s
    int m_nPoints = 0;                // valid points; 0 = no data
    double m_dTime[kMaxPoints] = {};  // µs
    double m_dCurve[kMaxCurves][kMaxPoints] = {};  // one row per sequence
    double m_dAverage[kMaxPoints] = {};            // mean of the completed rows
    double m_dScale = 1.0;
    double m_dOffset = 0.0;      // fraction of the A/D full scale
    int m_nIntegrationGain = 0;  // 0 = 1x, 1 = 10x
    double m_dAdcTime = 5.0;     // µs
    int m_nMode = ModeNormal;    // mode of the data held
    double m_dSignalMin = 0.0;
    double m_dSignalMax = 0.0;
    double m_dBackgroundMin = 0.0;
    double m_dBackgroundMax = 0.0;
    int m_nPreampGain = 0;  // 0 = 1x, 1 = 10x
    bool m_bAdcSampleLock = true;

    // How, when and on what the data were measured, and the user's notes;
    // the file holds them after the record when there are any.
    MeasurementDetails m_details;
    // Why the details the document's file held could not be read; empty when
    // they were read or there were none.
    std::string m_strDetailsProblem;
    // The length of the file the document was read from when it ended inside
    // the data (record/short_document.h); 0 when it held the whole record or
    // the document was not read from a file, and again once it is saved.
    std::size_t m_nShortFileBytes = 0;

private:
    void ReadProfile();
    void WriteProfile();
    // The trailer after the arrays (wqddoc_details.cpp).
    void StoreDetails(CArchive& ar) const;
    void LoadDetails(CArchive& ar, const SettingsBlock& block);

    // The bytes after the record of a file whose details could not be read,
    // written back unchanged as long as the document has no details of its
    // own, so that what a newer program wrote is not lost; at most
    // kMaxTrailerSize bytes, else none.
    std::string m_unreadTrailer;

    // Set once the settings come from the profile or a file: only then does
    // the destructor write them to the profile (a document whose open failed
    // writes nothing).
    bool m_bSettingsDefined = false;
};
