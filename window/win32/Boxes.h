// The program's boxes on the system's message box: the application title, one OK that Enter and
// Escape press; the error box with the stop icon; the box of a written document with its further
// buttons; the question before a dropped file replaces an existing one.
#pragma once

#include <windows.h>

#include <string>

inline const wchar_t* const kApplicationTitle = L"Kalvor Converter";

// What the user chose in the box of a written document.
enum class WrittenChoice { Close, OpenFolder, OpenFile };

void showMessage(HWND owner, const std::wstring& text);
void showError(HWND owner, const std::wstring& text);
// The box of a written document: "Ordner öffnen", "Öffnen" when `offerOpenFile`, and
// "Prüfbericht", which shows the findings of the check over it, when there are any.
WrittenChoice showWritten(HWND owner, const std::wstring& text, bool offerOpenFile,
                          const std::wstring& findings);
// The save dialog's own question, in the words of the German system; true for "Ja".
bool confirmReplace(HWND owner, const std::wstring& fileName);
