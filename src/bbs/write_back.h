// Writing the drop file back at the end of a caller run.
#pragma once

namespace ct {

enum class WriteBackResult { Written, NothingToWrite, UnknownKind };

// Dispatches on session.dropFileKind to the kind's writer.
WriteBackResult WriteBackDropFile();

}  // namespace ct
