#include "record/wqddoc.h"

#include "framework/archive.h"
#include "framework/file.h"
#include "framework/log.h"
#include "framework/message_text.h"
#include "record/details_trailer.h"
#include "record/record_ids.h"
#include "record/settings_block.h"

CWQDDoc::CWQDDoc() {
    MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    MapUpdate(ID_EDIT_COPY, [this](CCmdUI* pCmdUI) { OnUpdateEditCopy(pCmdUI); });
    MapCommand(ID_EXPORT_DATA, [this] { OnExportData(); });
    MapUpdate(ID_EXPORT_DATA, [this](CCmdUI* pCmdUI) { OnUpdateExportData(pCmdUI); });
    MapCommand(ID_CALIBRATION_COEFFICIENTS, [this] { OnCalibrationCoefficients(); });
    MapCommand(ID_SAVE_SETTINGS, [this] { OnSaveSettings(); });
    MapCommand(ID_LOAD_SETTINGS, [this] { OnLoadSettings(); });
}

CWQDDoc::~CWQDDoc() {
    if (m_bSettingsDefined) {
        WriteProfile();
    }
}

bool CWQDDoc::OnNewDocument() {
    if (!CDocument::OnNewDocument()) {
        return false;
    }
    m_nAveragesDone = 0;
    for (int i = 0; i < kMaxPoints; ++i) {
        m_dTime[i] = 0.0;
        m_dAverage[i] = 0.0;
        for (auto& row : m_dCurve) {
            row[i] = 0.0;
        }
    }
    m_nPoints = 0;
    ReadProfile();
    m_bSettingsDefined = true;
    return true;
}

bool CWQDDoc::OpenFromFile(CFile& file) {
    if (!CDocument::OpenFromFile(file)) {
        return false;
    }
    m_bSettingsDefined = true;
    if (!m_strDetailsProblem.empty()) {
        LogNote(file.GetFilePath() + ": " + DetailsProblemText(m_strDetailsProblem));
    }
    return true;
}

void CWQDDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << kDocumentSignature;
        SettingsBlock::Of(*this).Store(ar);
        ar.WriteDoubles(m_dTime, kMaxPoints);
        for (const auto& row : m_dCurve) {
            ar.WriteDoubles(row, kMaxPoints);
        }
        ar.WriteDoubles(m_dAverage, kMaxPoints);
        StoreDetails(ar);
        return;
    }
    SettingsBlock block;
    if (!ReadDocumentHead(ar, block)) {
        return;
    }
    // The measured data are worth opening even when a value for the next
    // run is unusable: that value gets its default.
    for (const std::string& reset : block.ResetUnusableInstrumentValues()) {
        LogNote(FileNameInMessage(ar.GetFile()->GetFilePath()) + ": the " + reset +
                "; the default is taken");
    }
    block.ApplyTo(*this);
    // The arrays take what the file holds; a file that ends inside them leaves
    // the rest as it was.
    ar.ReadDoubles(m_dTime, kMaxPoints);
    for (auto& row : m_dCurve) {
        ar.ReadDoubles(row, kMaxPoints);
    }
    ar.ReadDoubles(m_dAverage, kMaxPoints);
    LoadDetails(ar, block);
}
