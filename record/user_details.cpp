/*
 * Moves the user's three texts between a document's details and a UserDetails. TakeUserDetails
 * builds the new details in a local copy and changes the document only once the last check has
 * passed.
 */
#include "record/user_details.h"

#include "framework/utf8.h"
#include "record/details_trailer.h"
#include "record/wqddoc.h"

UserDetails UserDetailsOf(const CWQDDoc& doc) {
    return {doc.m_details.sample, doc.m_details.operatorName, doc.m_details.notes};
}

bool ChangesUserDetails(const CWQDDoc& doc, const UserDetails& user) {
    const UserDetails before = UserDetailsOf(doc);
    return before.sample != user.sample || before.operatorName != user.operatorName ||
           before.notes != user.notes;
}

bool TakeUserDetails(CWQDDoc& doc, const UserDetails& user, std::string& error,
                     UnreadDetails unread) {
    for (const std::string* text : {&user.sample, &user.operatorName, &user.notes}) {
        if (!IsValidUtf8(*text)) {
            error = "The sample, operator and notes must be UTF-8 text.";
            return false;
        }
    }
    const bool unreadable = !doc.m_strDetailsProblem.empty();
    // Replace has an effect only on unreadable details; readable ones keep their other fields.
    const bool replace = unreadable && unread == UnreadDetails::Replace;
    // Unchanged words succeed without marking the document modified, even over unreadable details.
    // With replace set, equal words still go on, because the unread bytes have to go.
    if (!replace && !ChangesUserDetails(doc, user)) {
        return true;
    }
    if (unreadable && !replace) {
        error = DetailsProblemText(doc.m_strDetailsProblem) + " They are kept as they are.";
        return false;
    }
    MeasurementDetails details = replace ? MeasurementDetails() : doc.m_details;
    if (details.IsEmpty()) {
        NameThisProgram(details);
    }
    details.sample = user.sample;
    details.operatorName = user.operatorName;
    details.notes = user.notes;
    // The program's name alone tells nothing: without the words, such a
    // document is saved as its record alone again.
    MeasurementDetails bare = details;
    bare.programName.clear();
    bare.programVersion.clear();
    // Details that carry record fields keep the program's name even without words.
    if (bare.IsEmpty() && !bare.CarryRecordFields()) {
        details = std::move(bare);
    }
    if (DetailsText(details, doc).size() > kMaxDetailsBytes) {
        error = "The measurement details would be longer than 1 MiB.";
        return false;
    }
    // This must come before the assignment, since DropDetails empties m_details too.
    if (replace) {
        doc.DropDetails();  // and the bytes that could not be read
    }
    doc.m_details = std::move(details);
    doc.SetModifiedFlag(true);
    return true;
}
