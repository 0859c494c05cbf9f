#pragma once
// What the user writes about a measurement: the sample, the operator and
// notes, free UTF-8 text kept in the document's details (File › Properties,
// wqdtool annotate).

#include <string>

class CWQDDoc;

struct UserDetails {
    std::string sample;
    std::string operatorName;
    std::string notes;
};

UserDetails UserDetailsOf(const CWQDDoc& doc);

// Takes the user's words into the document's details; a change marks the
// document modified. False, with the message in error and the document
// unchanged, when a text is not UTF-8 or the details would grow longer than
// a document's file may hold them.
bool TakeUserDetails(CWQDDoc& doc, const UserDetails& user, std::string& error);
