#include "profile_folder.hpp"

#include <windows.h>
// After windows.h, which the shell's declarations need first.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "handles.hpp"
#include "text.hpp"

namespace ostrel::platform {

std::optional<std::wstring> profile_folder_path(std::wstring_view base,
                                                std::string_view identifier) {
  if (base.empty() || identifier.empty()) return std::nullopt;
  // Separators and the drive or stream mark would name another place; the
  // other characters no file name may hold.
  if (identifier.find_first_of("/\\:<>\"|?*") != std::string_view::npos) return std::nullopt;
  if (std::any_of(identifier.begin(), identifier.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return std::nullopt;
  }
  if (std::all_of(identifier.begin(), identifier.end(), [](char c) { return c == '.'; })) {
    return std::nullopt;
  }
  auto name = widen_exact(identifier);
  if (!name) return std::nullopt;
  std::wstring path(base);
  if (path.back() != L'\\' && path.back() != L'/') path.push_back(L'\\');
  path.append(*name);
  return path;
}

std::optional<std::wstring> local_app_data_folder() {
  wchar_t* found = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &found);
  // The string is the caller's to free, whatever the result.
  const CoTaskString owned(found);
  if (FAILED(result) || found == nullptr || *found == L'\0') return std::nullopt;
  return std::wstring(found);
}

std::optional<std::wstring> profile_folder(std::string_view identifier) {
  const auto base = local_app_data_folder();
  if (!base) return std::nullopt;
  return profile_folder_path(*base, identifier);
}

}  // namespace ostrel::platform
