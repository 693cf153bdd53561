#include "base/ProgressMeter.h"

#include <algorithm>

namespace kvconv {

double ConversionProgress::shareDone() const {
    // Reading a million entries takes about 0.1 s on one thread; writing them
    // takes from a few tenths (.kvx) to a few seconds (the workbook) on all.
    constexpr double kReadingShare = 0.1;
    if (writing)
        return entriesToWrite == 0
                   ? 1.0
                   : kReadingShare + (1.0 - kReadingShare) * static_cast<double>(entriesWritten) /
                                         static_cast<double>(entriesToWrite);
    if (sourceBytes == 0)
        return 0.0;
    return kReadingShare * static_cast<double>(std::min(sourceBytesRead, sourceBytes)) /
           static_cast<double>(sourceBytes);
}

void ProgressMeter::sourceRead(std::uint64_t bytes, std::uint64_t total) {
    checkStop();
    m_progress.sourceBytesRead = bytes;
    m_progress.sourceBytes = total;
    report();
}

void ProgressMeter::beginWriting(std::uint64_t entries) {
    checkStop();
    m_progress.sourceBytesRead = std::max(m_progress.sourceBytesRead, m_progress.sourceBytes);
    m_progress.entriesToWrite = entries;
    m_progress.writing = true;
    report();
}

void ProgressMeter::entriesWritten(std::uint64_t entries) {
    checkStop();
    m_progress.entriesWritten = entries;
    report();
}

void ProgressMeter::report() {
    if (m_observer != nullptr)
        m_observer->progressed(m_progress);
}

} // namespace kvconv
