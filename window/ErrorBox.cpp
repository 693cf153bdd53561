#include "ErrorBox.h"

#include "Prompts.h"
#include "kvconv/UserTexts.h"

#include <new>
#include <stdexcept>
#include <string>

namespace {

std::string messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return kvconv::kTextOutOfMemory;
    } catch (const std::length_error&) {
        // Asking for more than a container can hold is running out of memory too.
        return kvconv::kTextOutOfMemory;
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return kvconv::kTextUnknownError;
    }
}

} // namespace

QString errorBoxMessage(std::exception_ptr error) {
    try {
        const std::string text = kvconv::errorBoxText(messageOf(error));
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const std::bad_alloc&) {
        // Too little memory even for the text: the fixed one needs none.
        return QString::fromLatin1(kvconv::kTextOutOfMemoryBox);
    }
}

void showException(Prompts& prompts, std::exception_ptr error) {
    prompts.showError(errorBoxMessage(error));
}
