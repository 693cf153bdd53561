// Why a source was refused or a conversion did not begin: a reason that
// programs decide by, and the text the user is told. Nothing was written.
#pragma once

#include <string>

namespace kvconv {

struct Refusal {
    enum class Reason {
        None,
        // The source, by its first bytes a signed file, no longer has a
        // header that can be read whole (it changed after the probe).
        UnsupportedFormat,
        // A signed file of a format version or with a flag this program does not read.
        UnsupportedVersion,
        // The source is a terminal, whatever its name: it would wait for typing.
        SourceIsTerminal,
        // The target is the source's own file: writing it would destroy the data.
        SameFile,
        // Two sources of a batch would give the same target.
        SameTarget,
        // The selection names a project the source does not have (a number
        // no project and no entry has, a caption none has), or a caption
        // that several projects have.
        ProjectNotInSource,
    };
    Reason reason = Reason::None;
    std::string text;

    explicit operator bool() const { return reason != Reason::None; }
};

} // namespace kvconv
