#pragma once
// A document as the module holds it: the record read from a file, the path
// it was opened by, and what could not be read of it.

#include <memory>
#include <string>
#include <vector>

#include "record/wqddoc.h"

namespace wqdpython {

struct DocumentObject {
    std::string path;  // as given to wqd.open
    std::unique_ptr<CWQDDoc> doc;
    std::vector<std::string> problems;
};

}  // namespace wqdpython
