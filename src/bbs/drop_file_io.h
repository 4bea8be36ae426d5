// Whole-file and record access for the drop files the door reads and writes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ct {

// Up to maxBytes from the start of the file; a file that cannot be opened or read raises
// the fault for its errno with place.
std::string ReadFileStart(const std::string& path, std::size_t maxBytes, int place);
// The same, but nothing when the file cannot be opened.
std::optional<std::string> ReadFileStartIfPresent(const std::string& path, std::size_t maxBytes,
                                                  int place);
// size bytes at offset; nothing when the file holds fewer bytes there. Faults as above.
std::optional<std::string> ReadWholeRecord(const std::string& path, std::int64_t offset,
                                           std::size_t size, int place);

// Writes bytes at offset of an existing file, in place; the file is never created.
void WriteInPlace(const std::string& path, std::int64_t offset, std::string_view bytes, int place);

// Replaces the file's content as one step: the text goes to a temporary file in the same
// directory, which is then renamed over it, so a reader sees the old file or the new one,
// never half of one. A symbolic link is followed, its target replaced. The file keeps its
// permission bits; a new one gets the usual ones.
void ReplaceFileContent(const std::string& path, std::string_view content, int place);

}  // namespace ct
