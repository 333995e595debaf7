#pragma once
// The temporary files that the atomic file writer makes beside its targets, as a killed writer
// leaves them.
#include <filesystem>
#include <string>
#include <vector>

namespace nimbrel::testing {

// Names in the folder itself (not below it) that start as the writer's temporary files do.
inline std::vector<std::string> writer_temporaries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(".nimbrel-")) names.push_back(name);
  }
  return names;
}

}  // namespace nimbrel::testing
