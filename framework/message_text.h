#pragma once
// Names put into messages (file names, folders), as the messages show them:
// a control character (below 0x20, DEL, and the C1 controls U+0080 to
// U+009F) is written as \xHH for each of its bytes, so that a name can
// neither break a message into lines nor send a terminal commands. Every
// other byte stays as it is.

#include <string>
#include <string_view>

std::string FileNameInMessage(std::string_view name);
