// The error box of the application: what it shows for an error that ended a handler.
#pragma once

#include <QString>

#include <exception>

class TPrompts;

// The error's message with the "." rule of the box applied. Running out of
// memory reads "Out of memory", whatever the library's own words for it are.
QString ErrorBoxMessage(std::exception_ptr Error);

// Shows the error box for the error; the program then goes on.
void ShowException(TPrompts& Prompts, std::exception_ptr Error);
