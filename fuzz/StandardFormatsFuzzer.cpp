// The XML and JSON documents of any source the loader accepts: whatever
// bytes its captions and comments hold, expat and nlohmann's parser read them.
#include "FuzzSupport.h"

#include "ConversionError.h"

#include <expat.h>
#include <nlohmann/json.hpp>

#include <new>

using namespace kvconv;
using namespace kvconv::fuzz;

namespace {

std::string documentIn(const Store& store, std::string_view format) {
    DocumentOptions options;
    options.format = testsupport::documentFormatNamed(format);
    return documentOf(store, options);
}

bool isWellFormedXml(const std::string& document) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    const bool parsed = XML_Parse(parser, document.data(), static_cast<int>(document.size()),
                                  XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pinMemoryBudget();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Store store;
    RecordingNotifier notifier;
    try {
        if (!loadSource(store, notifier, asBytes(data, size), SourceWay::Mapped))
            return 0;
        const std::string xml = documentIn(store, "xml");
        require(isWellFormedXml(xml), "the XML document is well-formed");
        const nlohmann::json json = nlohmann::json::parse(documentIn(store, "json"));
        require(json.at("entries").is_array() && json.at("projects").size() == store.projectCount(),
                "the JSON document holds every project");
    } catch (const std::bad_alloc&) {
    } catch (const ConversionError& error) {
        require(std::string_view(error.what()) == kTextInvalidFloat,
                "a document fails only for a time that has no text");
    }
    return 0;
}
