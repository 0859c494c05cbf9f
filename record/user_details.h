#pragma once
// What the user writes about a measurement: the sample, the operator and
// notes, free UTF-8 text kept in the document's details (File › Properties,
// wqdtool annotate).
//
// Details that the document's file held but that could not be read (damaged,
// or of a newer program) are never replaced by the way: the user's words are
// refused for such a document until the user chose to replace them.

#include <string>

class CWQDDoc;

struct UserDetails {
    std::string sample;
    std::string operatorName;
    std::string notes;
};

UserDetails UserDetailsOf(const CWQDDoc& doc);

// Whether taking user would change the document's words.
bool ChangesUserDetails(const CWQDDoc& doc, const UserDetails& user);

// What becomes of details that the document's file held but that could not
// be read (CWQDDoc::m_strDetailsProblem) when the user's words are taken.
enum class UnreadDetails {
    Keep,     // the words are refused, and saving writes those bytes back
    Replace,  // new details start: this program's name and the words
};

// Takes the user's words into the document's details; a change marks the
// document modified. Details that had nothing get this program's name, and
// lose it again with the last of the words. False,
// with the message in error and the document unchanged, when a text is not
// UTF-8, the details would grow longer than a document's file may hold them,
// or the words would change a document whose details could not be read and
// unread says to keep them.
bool TakeUserDetails(CWQDDoc& doc, const UserDetails& user, std::string& error,
                     UnreadDetails unread = UnreadDetails::Keep);
