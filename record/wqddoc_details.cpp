// The measurement details after the document's record in its file.

#include <string>

#include "framework/archive.h"
#include "record/details_trailer.h"
#include "record/settings_block.h"
#include "record/wqddoc.h"

// The three members are cleared together, so that no old problem text or unread bytes outlive the
// details they belonged to.
void CWQDDoc::DropDetails() {
    m_details = MeasurementDetails();
    m_strDetailsProblem.clear();
    m_unreadTrailer.clear();
}

void CWQDDoc::StoreDetails(CArchive& ar) const {
    // Without details or unread bytes this writes nothing, and the file ends with the arrays.
    if (m_details.IsEmpty()) {
        ar.Write(m_unreadTrailer.data(), m_unreadTrailer.size());
        return;
    }
    std::string error;
    const std::optional<std::string> trailer = EncodeDetailsTrailer(
        SettingsBlock::Of(*this).DocumentHead(), DetailsText(m_details, *this), error);
    if (!trailer) {
        ar.ReportError(CArchive::badSchema);
        return;
    }
    ar.Write(trailer->data(), trailer->size());
}

void CWQDDoc::LoadDetails(CArchive& ar, const SettingsBlock& block) {
    DropDetails();
    // The header first: it tells how much more a readable trailer takes.
    std::string tail(kDetailsHeaderSize, '\0');
    // Cut to what was read: a file that ends inside the header leaves a shorter tail, and the
    // second read is skipped.
    tail.resize(ar.Read(tail.data(), tail.size()));
    // When the header gives no size, as much as may be kept is read.
    const std::size_t size = TrailerSizeOf(tail).value_or(kMaxTrailerSize);
    if (tail.size() == kDetailsHeaderSize) {
        tail.resize(size);
        tail.resize(kDetailsHeaderSize +
                    ar.Read(tail.data() + kDetailsHeaderSize, size - kDetailsHeaderSize));
    }
    const TrailerReading reading = DecodeDetailsTrailer(block.DocumentHead(), tail);
    switch (reading.status) {
        case TrailerReading::Status::Absent:
            break;
        case TrailerReading::Status::Read:
            m_details = reading.parsed.details;
            // The record's fields from the details go over the values Serialize has already set.
            if (reading.parsed.record) {
                ApplyRecordFields(*reading.parsed.record, *this);
            }
            break;
        case TrailerReading::Status::Damaged: {
            m_strDetailsProblem = reading.problem;
            // Kept only when nothing follows what was read.
            char more = 0;
            // One more byte is tried: if it exists, tail is only part of what follows the record,
            // and writing it back would store a truncated copy.
            if (ar.Read(&more, 1) == 0) {
                m_unreadTrailer = tail;
            }
            break;
        }
    }
}
