#include "record/wqddoc.h"

#include <algorithm>

#include "framework/archive.h"
#include "framework/file.h"
#include "framework/log.h"
#include "framework/message_text.h"
#include "record/details_trailer.h"
#include "record/record_ids.h"
#include "record/settings_block.h"

namespace {

// The doubles of the record's three arrays.
constexpr std::size_t kRecordValues = kMaxPoints * (kMaxCurves + 2);

}  // namespace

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
    // the rest as it was, and can hold no details.
    std::size_t values = ar.ReadDoubles(m_dTime, kMaxPoints);
    for (auto& row : m_dCurve) {
        values += ar.ReadDoubles(row, kMaxPoints);
    }
    values += ar.ReadDoubles(m_dAverage, kMaxPoints);
    m_nShortFileBytes = 0;
    if (values < kRecordValues) {
        // The file's length counts the bytes of a value it cut short too.
        const long long atLeast = static_cast<long long>(kSettingsFileLength + 8 * values);
        m_nShortFileBytes = static_cast<std::size_t>(std::clamp(
            ar.GetFile()->GetLength(), atLeast, static_cast<long long>(kDocumentFileLength) - 1));
        DropDetails();
        return;
    }
    LoadDetails(ar, block);
}

bool CWQDDoc::OnSaveDocument(const std::string& path) {
    if (!CDocument::OnSaveDocument(path)) {
        return false;
    }
    m_nShortFileBytes = 0;
    return true;
}
