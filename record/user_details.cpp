#include "record/user_details.h"

#include "framework/utf8.h"
#include "record/details_trailer.h"
#include "record/wqddoc.h"

UserDetails UserDetailsOf(const CWQDDoc& doc) {
    return {doc.m_details.sample, doc.m_details.operatorName, doc.m_details.notes};
}

bool TakeUserDetails(CWQDDoc& doc, const UserDetails& user, std::string& error) {
    for (const std::string* text : {&user.sample, &user.operatorName, &user.notes}) {
        if (!IsValidUtf8(*text)) {
            error = "The sample, operator and notes must be UTF-8 text.";
            return false;
        }
    }
    MeasurementDetails details = doc.m_details;
    details.sample = user.sample;
    details.operatorName = user.operatorName;
    details.notes = user.notes;
    if (DetailsText(details, doc).size() > kMaxDetailsBytes) {
        error = "The measurement details would be longer than 1 MiB.";
        return false;
    }
    const UserDetails before = UserDetailsOf(doc);
    doc.m_details = std::move(details);
    if (before.sample != user.sample || before.operatorName != user.operatorName ||
        before.notes != user.notes) {
        doc.SetModifiedFlag(true);
    }
    return true;
}
