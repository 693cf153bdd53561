#include "ErrorBox.h"

#include "ConversionError.h"
#include "Prompts.h"

#include <new>
#include <stdexcept>
#include <string>

namespace {

std::string MessageOf(std::exception_ptr Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::bad_alloc&) {
        return kvconv::kTextOutOfMemory;
    } catch (const std::length_error&) {
        // Asking for more than a container can hold is running out of memory too.
        return kvconv::kTextOutOfMemory;
    } catch (const std::exception& Other) {
        return Other.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace

QString ErrorBoxMessage(std::exception_ptr Error) {
    try {
        const std::string Text = kvconv::errorBoxText(MessageOf(Error));
        return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    } catch (const std::bad_alloc&) {
        // Too little memory even for the text: the fixed one needs none.
        return QStringLiteral("Out of memory.");
    }
}

void ShowException(TPrompts& Prompts, std::exception_ptr Error) {
    Prompts.ShowError(ErrorBoxMessage(Error));
}
