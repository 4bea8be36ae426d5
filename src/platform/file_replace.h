// Replacing a file's whole content in one step, so that no reader ever sees half of it.
#pragma once

#include <string>
#include <string_view>

namespace ct {

struct ReplaceFailure {
  int err = 0;       // errno of the step that failed; 0 when the file was replaced
  std::string what;  // that step, for the fault's text
};

// The content goes to a temporary file in the same directory, is synced, and is renamed over
// the file. A symbolic link is followed and its target replaced, so the link stays. The file
// keeps its permission bits; a new one gets the usual ones. Nothing is left behind on failure.
ReplaceFailure ReplaceFileContents(const std::string& path, std::string_view content);

}  // namespace ct
