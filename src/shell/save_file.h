#pragma once
// The "save_file" command: the page's bytes written where the user chooses in the save dialog.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"
#include "framework/tasks/task.h"

namespace shell {

/// The suggested name without the nine characters \ / : * ? " < > |. Nothing else changes.
std::string clean_file_name(std::string_view name);

/// Creates the file, or empties an existing one, and writes all of `bytes` in place. Answers
/// the failure as "<system message> (os error <number>)", or nothing.
std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            const std::vector<std::uint8_t>& bytes);

/// The command, as a task on the async runtime: answers null when written or cancelled.
framework::Task<void> save_file(framework::App& app, framework::InvokeRequest request,
                                framework::InvokeResolver resolver);

}  // namespace shell
