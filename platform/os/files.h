#pragma once
// File services on local paths (map Windows-style paths with PathMapper first).
// Each returns false and fills `error` (when given) instead of throwing.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::os {

bool copyFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* error = nullptr);  // overwrites
bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string* error = nullptr);  // overwrites; works across file systems
// Writes `bytes` as the whole of `path` (created or truncated) and flushes
// it to disk before closing, so that a file renamed over another afterwards
// is never found empty after a power cut.
bool writeFileSynced(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);
// Flushes a folder's entries to disk: a rename into it then survives a power
// cut. Some file systems refuse this for folders; the caller decides whether
// that matters.
bool syncFolder(const std::filesystem::path& folder, std::string* error = nullptr);
bool removeFile(const std::filesystem::path& path, std::string* error = nullptr);
// Moves to the trash folder (the recycle bin): "<root>/trash" of the path mapper
// root, keeping earlier trashed files of the same name.
bool moveToTrash(const std::filesystem::path& path, std::string* error = nullptr);
std::filesystem::path trashFolder();
// Entries of a folder whose names match a DOS mask ("*.dbf", "FISCA???.FIS"),
// without regard to case, sorted by name. Files only.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder,
                                              std::string_view mask);
// DOS-style mask match without regard to case: '*' any run, '?' one character.
bool maskMatches(std::string_view mask, std::string_view name);

}  // namespace korvex::os
