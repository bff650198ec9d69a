#pragma once
// Reading project files safely: paths stay inside the project, sizes are capped.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tesslar {

// `relative` under `root` when it stays inside it: no absolute path, no ".." that leaves, no link
// that points out. The target is never opened. On refusal, `why` says what is wrong.
std::optional<std::filesystem::path> resolveInside(const std::filesystem::path& root, std::string_view relative,
                                                   std::string* why = nullptr);

// Writes `bytes` as the whole content of `file`, the one way the command writes files. A regular
// file (or a new one) is written to FILE.tmp beside it, created exclusively and never through a
// link, flushed to disk and renamed over the target, so a failed write leaves the old file whole; a
// device, FIFO or socket is written in place; a link as the target or as the temporary, or a folder,
// is refused and nothing is written. On failure `why` names the file and the cause.
bool writeFileSafely(const std::filesystem::path& file, std::string_view bytes, std::string& why);

// Whole file into `out`; false with `why` when it cannot be read or is larger than `maxBytes`.
bool readFileCapped(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& why);

}  // namespace tesslar
