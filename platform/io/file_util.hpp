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

// Whole file into `out`; false with `why` when it cannot be read or is larger than `maxBytes`.
bool readFileCapped(const std::filesystem::path& file, size_t maxBytes, std::string& out, std::string& why);

}  // namespace tesslar
