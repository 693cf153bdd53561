// The error box of the application: what it shows for an error that ended a handler.
#pragma once

#include <QString>

#include <exception>

class Prompts;

// The error's message with the "." rule of the box applied. Running out of
// memory reads "Out of memory", whatever the library's own words for it are.
QString errorBoxMessage(std::exception_ptr error);

// Shows the error box for the error; the program then goes on.
void showException(Prompts& prompts, std::exception_ptr error);
