#include "ErrorBox.h"

#include "Prompts.h"
#include "texts/ConversionTexts.h"

#include <new>
#include <string>

QString errorBoxMessage(std::exception_ptr error) {
    try {
        const std::string text = kvconv::failureText(error);
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const std::bad_alloc&) {
        // Too little memory even for the text: the fixed one needs none.
        return QString::fromLatin1(kvconv::kTextOutOfMemoryBox);
    }
}

void showException(Prompts& prompts, std::exception_ptr error) {
    prompts.showError(errorBoxMessage(error));
}
