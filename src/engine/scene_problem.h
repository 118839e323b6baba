#pragma once
// A problem found in a scene file, with the file and the path of the object it concerns.
#include <string>

namespace sky {

struct SceneProblem {
    std::string file;
    std::string objectPath;  // empty for problems of the file as a whole
    std::string message;
    std::string text() const;
};

}  // namespace sky
