// The font of the timesheet, looked up before the first page: without a font
// that draws its characters the PDF would hold empty boxes where the text
// belongs, and a program built from source or run in a bare container has no
// package dependency that brings one.
#pragma once

#include <string_view>

namespace kvconv::timesheet {

// Sets fontconfig up and finds the font that pango takes for `family`;
// raises a ConversionError with a German line naming the package to install
// when no font is found or the one found lacks a character of the timesheet's
// own texts and of the source's texts, and std::bad_alloc when fontconfig
// cannot set itself up.
void checkTimesheetFont(std::string_view family);

// Raises std::bad_alloc unless the memory left holds what fontconfig, pango
// and cairo take for any timesheet, however small (configuration, font
// files, pango's own thread): these libraries end the process when an
// allocation of theirs fails, instead of reporting it.
void reserveLibraryNeeds();

} // namespace kvconv::timesheet
