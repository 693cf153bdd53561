#include "Conversion.h"

#include "ConversionError.h"
#include "DocumentWriter.h"
#include "EntryGroups.h"
#include "LegacyReader.h"
#include "MemoryStream.h"
#include "SignedFile.h"
#include "SourceFile.h"
#include "TargetFile.h"

#include <new>
#include <stdexcept>

namespace kvconv {

namespace {

// Keeps what the readers tell the user, for the outcome.
class RecordingNotifier final : public Notifier {
public:
    explicit RecordingNotifier(ConversionOutcome& outcome) : m_outcome(outcome) {}
    void showMessage(MessageKind kind, const std::string& text) override {
        if (kind == MessageKind::Recovery)
            m_outcome.result = ConversionOutcome::Result::Incomplete;
        m_outcome.messages.emplace_back(kind, text);
    }

private:
    ConversionOutcome& m_outcome;
};

void convert(const FileLocation& source, const FileLocation& target, const DocumentOptions& options,
             ConversionOutcome& outcome) {
    checkFormatWritable(*options.format);
    RecordingNotifier notifier(outcome);
    // Declared before the store, which holds the mapping that counts into it.
    std::atomic<std::uint64_t> lostReads{0};
    Store store;
    if (!loadSourceFile(store, notifier, source, &lostReads)) {
        outcome.result = ConversionOutcome::Result::Refused;
        return;
    }
    outcome.entriesRead = store.entries.size();
    // A mapped source that shrank under the conversion was read as zero
    // bytes in part: that fails like a file that shrinks while it is read.
    const auto checkSource = [&lostReads] {
        if (lostReads.load() != 0)
            throw ConversionError(kTextStreamReadError);
    };
    checkSource();
    // Grouping checks every time first, so that a bad one leaves the target folder untouched.
    const EntryGroups groups(store, options);
    TargetFile file(target);
    TargetFileSink sink(file);
    outcome.document = options.format->write(store, groups, options, sink);
    checkSource();
    file.commit();
    notifier.showMessage(MessageKind::Done, kTextConversionDone);
}

} // namespace

bool loadSourceFile(Store& store, Notifier& notifier, const FileLocation& source,
                    std::atomic<std::uint64_t>* lostReads) {
    // The file is opened and read once: the probe's bytes are the first ones
    // the reader gets.
    SourceFile file(source, lostReads);
    char head[6];
    const std::string_view headBytes(head, file.read(head, sizeof head));
    if (!hasSignedHeader(headBytes)) {
        loadLegacyFile(store, file, headBytes);
        return true;
    }
    store.clear();
    MemoryStream stream;
    stream.loadFromFile(file, headBytes);
    return loadSignedFile(store, notifier, source.path, stream);
}

ConversionOutcome runConversion(const FileLocation& source, const FileLocation& target,
                                const DocumentOptions& options) {
    ConversionOutcome outcome;
    try {
        convert(source, target, options, outcome);
    } catch (const ConversionError& error) {
        outcome.errorText = errorBoxText(error.what());
    } catch (const std::bad_alloc&) {
        outcome.errorText = errorBoxText(kTextOutOfMemory);
    } catch (const std::length_error&) {
        outcome.errorText = errorBoxText(kTextOutOfMemory);
    }
    if (!outcome.errorText.empty())
        outcome.result = ConversionOutcome::Result::Failed;
    return outcome;
}

} // namespace kvconv
