// The source and target dialogs on the system's common file dialogs. Each lives as long as the
// window and keeps, for the rest of the run, the full path confirmed last in it and the filter
// entry in use then; the next use opens with both.
#pragma once

#include "common/DialogFilters.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

class FileDialog {
public:
    enum class Kind { Open, Save };

    FileDialog(Kind kind, std::vector<kvconv::window::DialogFilter> filters);

    // Shows the dialog modally over `owner`; true when the user confirmed a name. Until a name
    // has been confirmed, the dialog opens with the proposal, when there is one.
    bool run(HWND owner, const std::wstring& proposal = {});

    const std::wstring& fileName() const { return m_fileName; }
    // Counted from 0 (the system counts from 1).
    std::size_t filterIndex() const { return m_filterIndex; }
    const std::vector<kvconv::window::DialogFilter>& filters() const { return m_filters; }
    // The extension, without its dot, that a bare name gets in the entry the dialog opens with.
    std::string extension() const;
    // A path chosen elsewhere (dropped, given on the command line) counts as confirmed here,
    // with the first entry that shows it.
    void takeFileName(const std::wstring& path);

private:
    Kind m_kind;
    std::vector<kvconv::window::DialogFilter> m_filters;
    // "Description\0pattern\0...\0\0", as the system takes the list.
    std::wstring m_filterList;
    std::wstring m_fileName;
    std::size_t m_filterIndex = 0;
};

// Whether the system knows the file name's ending as a type (a class below HKEY_CLASSES_ROOT).
bool isKnownFileType(std::string_view fileName);
