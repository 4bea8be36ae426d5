// SETUP.DAT: the sysop's five-line setup of the data directory and the bulletin copies.
#include "game/setup_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/ascii_text.h"
#include "base/fault.h"

namespace ct {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A line longer than this is cut there; the rest of it is skipped.
constexpr std::size_t kLongestLine = 32767;

// The next line without its CR LF or LF; nothing at the end of the file.
std::optional<std::string> ReadLine(std::FILE* f, const std::string& path) {
  std::string line;
  bool any = false;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kLongestLine) line += static_cast<char>(c);
  }
  if (std::ferror(f)) RaiseErrnoFault(errno, 0, "cannot read " + path);
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void ReadSetupFile(const std::string& path, SetupFile& setup) {
  std::string lines[5];
  {
    errno = 0;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) RaiseErrnoFault(errno == 0 ? ENOENT : errno, 0, "cannot open " + path);
    for (std::string& line : lines) {
      auto next = ReadLine(f.get(), path);
      if (!next) RaiseFault(fault::kInputPastEnd, 0, path + " has fewer than five lines");
      line = std::move(*next);
    }
  }
  setup.dataPath = TrimBlanks(lines[0]);
  setup.ansiBulletinCopyTo = TrimBlanks(lines[2]);
  setup.asciiBulletinCopyTo = TrimBlanks(lines[3]);
}

}  // namespace ct
