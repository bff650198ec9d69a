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

// resolveInside for many paths under one root, which is made canonical once.
class InsideResolver {
 public:
  explicit InsideResolver(const std::filesystem::path& root);
  std::optional<std::filesystem::path> resolve(std::string_view relative, std::string* why = nullptr) const;

 private:
  std::optional<std::filesystem::path> canonRoot_;  // none when the root cannot be read
};

// Writes `bytes` as the whole content of `file`, the one way the command writes files. A regular
// file (or a new one) is written beside it under a name no other write uses (nameless until it is
// whole where the file system allows, else FILE.tmp.XXXXXX made exclusively, never through a
// link), synced, renamed over the target and the folder synced, so a failed or killed write leaves
// the old file whole and nothing that blocks the next. A device, FIFO or socket is written in
// place (a FIFO that nobody opens to read within a second is refused); a link as the target, a
// folder, a missing folder or a read-only file is refused and nothing is written. On failure `why`
// names the file and the cause.
bool writeFileSafely(const std::filesystem::path& file, std::string_view bytes, std::string& why);

// Whether writeFileSafely would accept `file` as its target now (nothing is written or made), so a
// command can refuse a target before its work rather than lose the work at the end.
bool checkWriteTarget(const std::filesystem::path& file, std::string& why);

// Whole file into `out`; false with `why` when it cannot be read, is not a regular file (a folder,
// a FIFO) or is larger than `maxBytes`. The file is opened once and checked on what was opened.
bool readFileCapped(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& why);

// `relative` under the folder `root`, opened once and never out of it: with openat2's
// RESOLVE_BENEATH where the kernel has it (links that stay inside are followed), else by a walk
// that follows no link at all. Returns the descriptor (the caller closes it), or -1 with `why`.
int openBeneath(const std::filesystem::path& root, std::string_view relative, std::string& why);

// The regular file `relative` under `root`, read whole through openBeneath.
bool readBeneath(const std::filesystem::path& root, std::string_view relative, size_t maxBytes, std::string& out,
                 std::string& why);

// Whether `relative` under `root` opens beneath it as a regular file; `why` says what it is else.
bool isRegularBeneath(const std::filesystem::path& root, std::string_view relative, std::string& why);

}  // namespace tesslar
