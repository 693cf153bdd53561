#include "win32/FileDialogs.h"

#include "win32/Boxes.h"
#include "win32/WideText.h"

#include <commdlg.h>

namespace {

// Room for a long path (the system's limit for one with the \\?\ prefix).
constexpr DWORD kPathRoom = 32768;

} // namespace

FileDialog::FileDialog(Kind kind, std::vector<kvconv::window::DialogFilter> filters)
    : m_kind(kind), m_filters(std::move(filters)) {
    for (const kvconv::window::DialogFilter& filter : m_filters) {
        m_filterList += wideText(filter.description);
        m_filterList += L'\0';
        m_filterList += wideText(filter.pattern);
        m_filterList += L'\0';
    }
    m_filterList += L'\0';
}

std::string FileDialog::extension() const {
    return m_filterIndex < m_filters.size() ? m_filters[m_filterIndex].extension : std::string();
}

void FileDialog::takeFileName(const std::wstring& path) {
    m_fileName = path;
    m_filterIndex = kvconv::window::filterIndexShowing(m_filters, utf8Text(path), m_filterIndex);
}

bool FileDialog::run(HWND owner, const std::wstring& proposal) {
    std::wstring opening = m_fileName.empty() ? proposal : m_fileName;
    std::size_t openingFilter = m_filterIndex;
    for (;;) {
        std::wstring name(kPathRoom, L'\0');
        opening.copy(name.data(), std::min<std::size_t>(opening.size(), kPathRoom - 1));
        const std::wstring defaultExtension = openingFilter < m_filters.size()
                                                  ? wideText(m_filters[openingFilter].extension)
                                                  : std::wstring();
        OPENFILENAMEW dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = owner;
        dialog.lpstrFilter = m_filterList.c_str();
        dialog.nFilterIndex = static_cast<DWORD>(openingFilter + 1);
        dialog.lpstrFile = name.data();
        dialog.nMaxFile = kPathRoom;
        // The working folder stays where it was: the program opens nothing by a relative name.
        dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
        BOOL confirmed = FALSE;
        if (m_kind == Kind::Open) {
            dialog.Flags |= OFN_FILEMUSTEXIST;
            confirmed = GetOpenFileNameW(&dialog);
        } else {
            // The system completes a bare name with the chosen entry's extension, or this one.
            dialog.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
            dialog.Flags |= OFN_OVERWRITEPROMPT;
            confirmed = GetSaveFileNameW(&dialog);
        }
        if (!confirmed)
            return false;
        std::wstring chosen(name.c_str());
        const std::size_t index =
            dialog.nFilterIndex >= 1 && dialog.nFilterIndex <= m_filters.size()
                ? dialog.nFilterIndex - 1
                : 0;
        if (m_kind == Kind::Save && index < m_filters.size()) {
            // The system takes any dot for an extension ("Zeiten 2024.03"); such a name gets the
            // entry's own, as in the window elsewhere, after the question the system would ask,
            // and "Nein" returns to the dialog.
            const std::wstring completed = wideText(kvconv::window::withFilterExtension(
                utf8Text(chosen), m_filters[index].extension, isKnownFileType));
            const bool exists = GetFileAttributesW(completed.c_str()) != INVALID_FILE_ATTRIBUTES;
            if (completed != chosen && exists &&
                !confirmReplace(owner, wideText(kvconv::window::fileNameOf(utf8Text(completed))))) {
                opening = chosen;
                openingFilter = index;
                continue;
            }
            chosen = completed;
        }
        m_fileName = chosen;
        m_filterIndex = index;
        return true;
    }
}

bool isKnownFileType(std::string_view fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    HKEY key = nullptr;
    const std::wstring ending = wideText(fileName.substr(dot));
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, ending.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}
